/*
 * Fills a sorted id set from one API answer through the reader given at construction, then lets
 * the page edit it locally.
 */
#include "web/core/api_id_set.h"

#include "web/core/api_client.h"
#include "web/core/model_cache.h"

namespace quor::web {

void ApiIdSet::load() {
  if (loaded_) return;
  // Set before the request, so a failed load is not tried again.
  loaded_ = true;
  quor_api_result api;
  KeptModelInfo kept;
  if (!quor_api_get_revalidated(path_, api, kept) || api.status != 200) return;
  if (const auto doc = quor::json::Doc::parse(api.body)) {
    std::set<std::string> read = read_(doc->root());
    // Replaces the whole set: marks made before a successful load are lost.
    ids_ =
        std::set<std::string, std::less<>>(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
  }
}

void ApiIdSet::mark(std::string_view id, bool on) {
  if (on) {
    ids_.emplace(id);
  } else if (const auto it = ids_.find(id); it != ids_.end()) {
    ids_.erase(it);
  }
}

std::string ApiIdSet::joined() const {
  std::string out;
  for (const auto& id : ids_) out.append(id).push_back(',');
  return out;
}

}  // namespace quor::web
