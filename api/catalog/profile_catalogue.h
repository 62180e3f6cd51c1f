// What a profile may see. Each profile's home page (GetHomePage for that profile) lists
// its own catalogue; the service answers a Kids profile with family titles only. The rule:
// a profile whose home page lists every title of the main profile's home page (the
// configured QUOR_PROFILE_ID, default 0) sees the whole catalogue; any other profile (a
// Kids profile) sees only the titles its own home page lists, in search, suggestions,
// browse, person pages and title pages. The catalogue's age ratings do not decide: they
// are missing or "N/A" too often to keep a child's profile safe on their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quor::api {

struct ProfileCatalogue {
  bool restricted = false;       // only `ids` may be shown
  std::vector<std::string> ids;  // the profile's own titles, sorted (when restricted)

  // Whether the title may be shown to the profile.
  bool allows(std::string_view id) const;
};

// The catalogue of the request's profile, worked out once per process from the two home
// pages (kept files, else the service). When a page cannot be had, a profile other than
// the main one is held to what its own page lists (nothing, when that one failed too).
const ProfileCatalogue& profile_catalogue();

// The distinct title ids named anywhere in a home page reply ("tt" and 1-10 digits), sorted.
std::vector<std::string> profile_page_ids(std::string_view page);

// Drops the ids the request's profile may not see, keeping the order of the rest.
void profile_keep_allowed(std::vector<std::string>& ids);

}  // namespace quor::api
