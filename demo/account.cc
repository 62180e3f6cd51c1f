/*
 * Builds a demo account and what hangs on it: the JSON record, a sign-in token, and stored
 * progress and watchlists. make_account() has to come first, because the user id it derives goes
 * into the record, the token and each store key. Nothing in the id or the keys is random, so the
 * same email and catalogue lead to the same keys again.
 */
#include "demo/account.h"

#include <cctype>
#include <chrono>
#include <cstdio>

#include "common/text_codec.h"
#include "common/text_ids.h"
#include "demo/files.h"
#include "demo/json_out.h"
#include "demo/logo_png.h"

namespace demo {

namespace {

std::string lower(std::string text) {
  // tolower() is undefined for negative values other than EOF, hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The store's timestamp: 100 ns ticks since 0001-01-01 with the UTC mark in bit 62.
std::string store_ticks() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // 621355968000000000 is the tick count at 1970-01-01, which with the mark gives
  // 5233041986427387904. Present-day counts stay below bit 62, so the OR leaves them intact. Time
  // is taken in whole seconds, so entries written within one second share a value.
  const long long ticks = (static_cast<long long>(seconds) * 10000000LL + 621355968000000000LL) | 0x4000000000000000LL;
  return std::to_string(ticks);
}

}  // namespace

Account make_account(std::string email, std::string password) {
  Account a;
  a.email = std::move(email);
  a.password = std::move(password);
  // The id comes from the lower-case email, so spellings that differ only in ASCII case give one
  // user id; a.email keeps the spelling given.
  const std::string key = lower(a.email);
  const std::uint64_t h1 = quor_hash(key), h2 = quor_hash(key + "#dravel-demo");
  char id[40];
  // Groups of 8, 4, 4, 4 and 12 hex digits in the form of a version 4 UUID: the literal 4 is the
  // version, the "a" the variant. h1 fills the first three groups and h2 the rest; 36 characters
  // and the NUL fit in `id`.
  std::snprintf(id, sizeof id, "%08llx-%04llx-4%03llx-a%03llx-%012llx", static_cast<unsigned long long>(h1 >> 32),
                static_cast<unsigned long long>((h1 >> 16) & 0xFFFF), static_cast<unsigned long long>(h1 & 0xFFF),
                static_cast<unsigned long long>(h2 >> 52), static_cast<unsigned long long>(h2 & 0xFFFFFFFFFFFFull));
  a.user_id = id;
  return a;
}

std::string account_record(const Account& account, const Links& links) {
  JsonOut out;
  out.obj()
      .s("id", account.user_id)
      .s("userId", account.user_id)
      .s("email", account.email)
      .s("displayName", account.display_name);
  out.key("memberships").arr();
  out.obj().b("isActive", true).i("type", 1).s("name", "Premium").s("expiration", "2030-12-31T23:59:59Z").end_obj();
  out.obj().b("isActive", false).i("type", 999).s("name", "Supreme").s("expiration", "2023-01-31T00:00:00Z").end_obj();
  out.end_arr();
  out.key("profiles").arr();
  struct Profile {
    int id;
    const char* name;
    bool enabled, deleted;
  };
  static constexpr Profile kProfiles[] = {{0, "Main", true, false},
                                          {KIDS_PROFILE, "Kids", true, false},
                                          {2, "Guest", false, false},
                                          {3, "Old Profile", true, true},
                                          {10, "Family", true, false}};
  for (const Profile& p : kProfiles) {
    // The picture is named by the slug, so "Old Profile" asks for "old-profile".
    out.obj().i("id", p.id).s("name", p.name).s("poster", links.image("w185", "avatar", quor_slugify(p.name, 64)));
    out.b("isEnabled", p.enabled).b("deleted", p.deleted).end_obj();
  }
  out.end_arr().end_obj();
  return out.text();
}

std::string sign_in_token(const Account& account, std::int64_t now) {
  const std::string header = R"({"alg":"HS256","typ":"JWT"})";
  JsonOut payload;
  payload.obj().s("nameid", account.user_id).s("email", account.email).s("iss", "dravel-demo");
  // `now` is in seconds; the token runs for 30 days, 2592000 seconds.
  payload.i("iat", now).i("exp", now + 30 * 86400).end_obj();
  const std::string body = base64url_encode(header) + "." + base64url_encode(payload.text());
  std::string signature;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t h = quor_hash(body + account.password + std::to_string(i));
    for (int b = 0; b < 8; ++b) signature += static_cast<char>((h >> (8 * b)) & 0xFF);
  }
  return body + "." + base64url_encode(signature);
}

namespace {

// Progress on `t` in `profile`, as a player leaves it: the fraction watched under the
// file's duration in milliseconds and, for every other title, under the file's size too.
void seed_progress(KeyValueStore& store, const Account& account, int profile, const Title& t, double fraction,
                   bool with_size) {
  std::string error;
  // A series gets its progress on season 1, episode 2; other titles use 0 for both.
  const int season = t.series ? 1 : 0, episode = t.series ? 2 : 0;
  const std::string base = "SMF_Position_" + account.user_id + "_" + std::to_string(profile) + "_" + t.id + "_" +
                           std::to_string(season) + "_" + std::to_string(episode) + "_";
  char value[32];
  std::snprintf(value, sizeof value, "%g", fraction);
  store.set(base + std::to_string(file_seconds(t) * 1000), value, error);
  if (with_size) store.set(base + std::to_string(file_size_1080p(t)), value, error);
}

// Writes positions `from` up to but not including `to`, or fewer when the list is shorter. The
// numbers in `titles` are indexes into catalogue.titles and must be in range. The underscore after
// the profile keeps "_1_" apart from "_10_".
void seed_watchlist(KeyValueStore& store, const Catalogue& catalogue, const Account& account, int profile,
                    const std::vector<int>& titles, std::size_t from, std::size_t to) {
  std::string error;
  for (std::size_t i = from; i < titles.size() && i < to; ++i)
    store.set("SMF_Watchlist_" + account.user_id + "_" + std::to_string(profile) + "_" +
                  catalogue.titles[static_cast<std::size_t>(titles[i])].id,
              store_ticks(), error);
}

}  // namespace

// The catalogue needs at least one list, as front() and back() are undefined on an empty vector.
void seed_store(KeyValueStore& store, const Catalogue& catalogue, const Account& account) {
  const auto& fresh = catalogue.lists.front().titles;  // "NewToDRAVE": playable titles
  static constexpr double kFractions[] = {0.23, 0.61, 0.08, 0.47, 0.85, 0.34, 0.72};
  const auto title = [&](std::size_t i) -> const Title& {
    return catalogue.titles[static_cast<std::size_t>(fresh[i])];
  };
  // Seven is the length of kFractions. Titles 0, 2, 4 and 6 get the size entry too, so a full list
  // makes 11 entries for profile 0.
  for (std::size_t i = 0; i < fresh.size() && i < 7; ++i)
    seed_progress(store, account, 0, title(i), kFractions[i], i % 2 == 0);
  // Profiles 1 and 10 watch other titles: a listing of profile 1 that took in profile 10
  // would show it at once.
  for (std::size_t i = 7; i < fresh.size() && i < 10; ++i) seed_progress(store, account, 1, title(i), 0.4, true);
  for (std::size_t i = 10; i < fresh.size() && i < 12; ++i) seed_progress(store, account, 10, title(i), 0.6, false);

  const auto& picks = catalogue.lists.back().titles;  // "Staff Picks"
  // The slices 0 to 7, 8 to 10 and 11 to 12 do not overlap; a shorter list leaves the later
  // profiles with fewer picks or none.
  seed_watchlist(store, catalogue, account, 0, picks, 0, 8);
  seed_watchlist(store, catalogue, account, 1, picks, 8, 11);
  seed_watchlist(store, catalogue, account, 10, picks, 11, 13);
}

}  // namespace demo
