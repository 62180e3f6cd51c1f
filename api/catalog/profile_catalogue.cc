/*
 * Decides which title ids the requesting profile may see by comparing the ids scanned from its
 * home page with those of the main profile's page. The result is kept per profile and cache
 * directory, and the filter functions consult it. Lookups rely on the id lists being sorted, which
 * profile_page_ids ensures.
 */
#include "api/catalog/profile_catalogue.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "api/catalog/homepage.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/request.h"

namespace quor::api {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool word(char c) { return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

int main_profile() {
  const int configured = quor_config_int("QUOR_PROFILE_ID", 0);
  // A configured id outside 0 to QUOR_PROFILE_MAX falls back to 0.
  return configured >= 0 && configured <= QUOR_PROFILE_MAX ? configured : 0;
}

ProfileCatalogue work_out() {
  ProfileCatalogue out;
  const int profile = quor_request_profile();
  const int main = main_profile();
  if (profile == main) return out;
  std::string message;
  const auto own_page = homepage_raw(profile, message);
  out.ids = own_page ? profile_page_ids(*own_page) : std::vector<std::string>{};
  const auto main_page = homepage_raw(main, message);
  if (own_page && main_page) {
    const std::vector<std::string> all = profile_page_ids(*main_page);
    // std::includes needs both ranges sorted. Extra titles on the profile's own page do no harm;
    // one missing title restricts it.
    if (std::includes(out.ids.begin(), out.ids.end(), all.begin(), all.end())) {
      out.ids.clear();
      return out;  // as wide as the main profile's
    }
  }
  out.restricted = true;
  return out;
}

}  // namespace

bool ProfileCatalogue::allows(std::string_view id) const {
  return !restricted || std::binary_search(ids.begin(), ids.end(), id);
}

// Map entries do not move when others are added, so a returned reference stays valid.
const ProfileCatalogue& profile_catalogue() {
  // One request per route process; the key only matters where one process asks for
  // several (tests).
  static std::map<std::pair<int, std::string>, ProfileCatalogue> worked_out;
  const std::pair<int, std::string> key{quor_request_profile(), quor_cache_dir()};
  auto it = worked_out.find(key);
  if (it == worked_out.end()) it = worked_out.emplace(key, work_out()).first;
  return it->second;
}

std::vector<std::string> profile_page_ids(std::string_view page) {
  std::vector<std::string> ids;
  for (std::size_t at = page.find("tt"); at != std::string_view::npos; at = page.find("tt", at + 2)) {
    if (at > 0 && word(page[at - 1])) continue;
    // Stops after 11 digits, one more than allowed, which is enough to tell that a run is too
    // long.
    std::size_t end = at + 2;
    while (end < page.size() && digit(page[end]) && end - at - 2 < 11) ++end;
    const std::size_t digits = end - at - 2;
    // A letter, digit or underscore on either side means a longer word, so "tt7x" is no id.
    if (digits < 1 || digits > 10 || (end < page.size() && word(page[end]))) continue;
    ids.emplace_back(page.substr(at, end - at));
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void profile_keep_allowed(std::vector<std::string>& ids) {
  const ProfileCatalogue& catalogue = profile_catalogue();
  if (!catalogue.restricted) return;
  std::erase_if(ids, [&](const std::string& id) { return !catalogue.allows(id); });
}

}  // namespace quor::api
