/*
 * Builds the home model's path, "/home?cap=40" with QUOR_HOME_CAP at 40.
 */
#include "web/ui/home_model.h"

namespace quor::web {

std::string quor_home_model_path() { return "/home?cap=" + std::to_string(QUOR_HOME_CAP); }

}  // namespace quor::web
