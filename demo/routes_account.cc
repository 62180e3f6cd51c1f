// Sign-in, the account, the key-value store and playback sessions.
#include <httplib.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/json.h"
#include "common/text_ids.h"
#include "demo/demo.h"
#include "demo/json_out.h"

namespace demo {

namespace {

// Empty text and text longer than 19 characters both fail, and so does a sign, a space or a
// decimal point: "42" passes, "-5" and "1.0" do not.
bool all_digits(std::string_view text) {
  return !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Cuts the text into `most` parts or fewer; the last part keeps whatever is left, separators
// included. With '_' and 3, "a_b_c_d" gives "a", "b" and "c_d". Empty text gives one empty part.
// The parts are views into the caller's text, so that text must outlive them and stay unchanged.
std::vector<std::string_view> split(std::string_view text, char sep, std::size_t most) {
  std::vector<std::string_view> parts;
  // Stops one short of the limit, which leaves room for the remainder pushed after the loop.
  while (parts.size() + 1 < most) {
    const auto at = text.find(sep);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

std::optional<double> read_real(const std::string& text) {
  // from_chars ignores the locale and skips no leading space. It stops quietly at the first
  // character it cannot use, so the end pointer is compared too: "12.5s" is refused instead of
  // being read as 12.5. It also accepts "inf" and "nan", which isfinite turns away.
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A user id as the service issues them: letters, digits and "-".
bool plausible_user_id(std::string_view id) {
  // Of the letters, only a to f pass, in either case, so "user-1" fails at its first character.
  // The length may be 1 to 64.
  return !id.empty() && id.size() <= 64 && id.find_first_not_of("0123456789abcdefABCDEF-") == std::string_view::npos;
}

std::string store_records(const std::vector<StoreRecord>& records) {
  JsonOut out;
  out.arr();
  for (const StoreRecord& r : records) {
    // The object stays open after these three fields because "p7" may still have to be added to
    // it. No records at all give an empty array.
    out.obj().s("key", r.key).s("value", r.value).s("recordUpdated", r.updated);
    // The store keeps a numeric copy of the eighth key part (a position key's duration or size).
    const auto parts = split(r.key, '_', 9);
    // Splitting into nine parts ends the eighth at the next separator; with eight, it would
    // swallow the rest of a longer key. "SMF_Position_U_12_tt0000001_0_0_5400000" has exactly
    // eight parts and gets p7 = 5400000. Keys with fewer parts, or with other text in that place,
    // simply have no "p7".
    if (parts.size() >= 8 && all_digits(parts[7])) out.i("p7", std::stoll(std::string(parts[7])));
    out.end_obj();
  }
  out.end_arr();
  return out.text();
}

}  // namespace

void add_account_routes(httplib::Server& server, Demo& demo) {
  server.Post("/api/User/LogIn", [&demo](const httplib::Request& req, httplib::Response& res) {
    const auto doc = quor::json::Doc::parse(req.body);
    // A body that does not parse leaves both fields unset, so it ends in the same 400 as a missing
    // or empty field.
    const auto u = doc ? quor::json::get_str(doc->root(), "u") : std::nullopt;
    const auto p = doc ? quor::json::get_str(doc->root(), "p") : std::nullopt;
    if (!u || !p || u->empty() || p->empty()) return answer_error(res, 400, "u and p are required");
    // Both addresses are lower-cased in copies, so the case typed at sign-in does not matter. The
    // password below is compared exactly as given.
    std::string given(*u), known = demo.account.email;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& ch : given) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : known) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A wrong address and a wrong password share one answer, so the client cannot tell which of
    // the two was wrong.
    if (given != known || *p != demo.account.password)
      return answer_error(res, 401, "The e-mail address or the password is not correct.");
    // Whole seconds since the system clock's epoch, the time handed to sign_in_token.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    JsonOut out;
    out.obj()
        .s("userId", demo.account.user_id)
        .s("email", demo.account.email)
        .s("displayName", demo.account.display_name);
    out.s("token", sign_in_token(demo.account, now)).end_obj();
    answer(res, 200, out.text());
  });

  server.Get("/api/AAA/GetUserInfos", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("userId");
    // An absent parameter reads as empty text, which fails this check, so it gets 400. A
    // well-formed id that is not the account's gets 404 on the next line.
    if (!plausible_user_id(id)) return answer_error(res, 400, "userId is missing or malformed");
    if (id != demo.account.user_id) return answer_error(res, 404, "no such user");
    answer(res, 200, account_record(demo.account, demo.links));
  });

  server.Get("/api/KeyValue/StartsWith", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string prefix = req.get_param_value("k");
    if (prefix.empty()) return answer_error(res, 400, "k is required");
    // A prefix that matches nothing is not an error here: the answer is 200 with an empty array,
    // while the DELETE below answers 404 in that case.
    answer(res, 200, store_records(demo.store.starts_with(prefix)));
  });

  server.Delete("/api/KeyValue/StartsWith", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string prefix = req.get_param_value("k");
    // An empty prefix would wipe the whole store.
    if (prefix.empty()) return answer_error(res, 400, "k is required");
    std::string error;
    // The result has three outcomes: no value means the erase failed and `error` goes to the
    // client, zero means nothing matched, and a positive number is the count reported back.
    const auto removed = demo.store.erase_prefix(prefix, error);
    if (!removed) return answer_error(res, 500, error);
    if (*removed == 0) return answer_error(res, 404, "no key starts with that text");
    answer(res, 200, "{\"deleted\":" + std::to_string(*removed) + "}");
  });

  server.Post("/api/KeyValue/Set", [&demo](const httplib::Request& req, httplib::Response& res) {
    const auto doc = quor::json::Doc::parse(req.body);
    if (!doc || !doc->root().IsObject()) return answer_error(res, 400, "the body must be a JSON object");
    const auto& root = doc->root();
    // Both "Key" and "key" are accepted, and the capitalised name wins when both are there. The
    // value below follows the same rule.
    const auto key =
        quor::json::get_str(root, "Key") ? quor::json::get_str(root, "Key") : quor::json::get_str(root, "key");
    const quor::json::Value* value = quor::json::get_present(root, "Value");
    if (!value) value = quor::json::get_present(root, "value");
    if (!key || key->empty()) return answer_error(res, 400, "Key is required");
    // Stays empty when the body has no value under either name, so such a request stores an empty
    // string instead of being refused. A number is stored as its JSON text; other JSON types, such
    // as an array or a boolean, get 400.
    std::string text;
    if (value && value->IsString())
      text = quor::json::as_view(*value);
    else if (value && value->IsNumber())
      text = quor::json::write(*value).value_or("");
    else if (value)
      return answer_error(res, 400, "Value must be a string or a number");
    std::string error;
    if (!demo.store.set(*key, text, error)) return answer_error(res, 500, error);
    answer(res, 200, "{\"ok\":true}");
  });

  // A playing session reports its position; the service keeps it as the position key that
  // continue watching reads (duration in milliseconds as the last part), and the file size
  // key when the size is known.
  server.Post("/api/AAA/UpdatePlaybackSession", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string key = req.get_param_value("key");
    // The parts are views into `key`, which is const and lives to the end of the handler, so they
    // can still be used for the stored keys below.
    const auto parts = split(key, '_', 9);
    const auto position = read_real(req.get_param_value("position"));
    const auto duration = read_real(req.get_param_value("duration"));
    // The size test must come first, because the tests after it index up to parts[7]. A key that
    // passes looks like "DRAVEL_PlaybackSession_U_12_tt0000001_1_2_0". A ninth part is tolerated
    // and plays no role in the position keys.
    if (parts.size() < 8 || parts[0] != "DRAVEL" || parts[1] != "PlaybackSession" || parts[2].empty() ||
        !all_digits(parts[3]) || !quor_is_imdb_id(parts[4]) || !all_digits(parts[5]) || !all_digits(parts[6]) ||
        !all_digits(parts[7]))
      return answer_error(res, 400, "key is not a playback session key");
    if (!position || !duration || *position < 0 || *duration < 0)
      return answer_error(res, 400, "position and duration must be numbers of seconds");
    std::string error;
    char value[32];
    // Under the session key the position is stored in whole seconds, so 93.6 becomes "94".
    std::snprintf(value, sizeof value, "%.0f", *position);
    // The writes run in order, and `ok` stops the chain at the first failure, so `error` belongs
    // to the write that failed. Nothing here undoes the writes before it.
    bool ok = demo.store.set(key, value, error);
    // With a duration of 0 there is no fraction to compute, so only the session key is written and
    // the division is avoided.
    if (ok && *duration > 0) {
      // The position keys hold the watched fraction, not seconds: 1350 of 5400 gives "0.25". The
      // cap keeps a position past the end at 1. The buffer is reused, which is why the session key
      // is stored first.
      std::snprintf(value, sizeof value, "%g", std::min(1.0, *position / *duration));
      const std::string base = "SMF_Position_" + std::string(parts[2]) + "_" + std::string(parts[3]) + "_" +
                               std::string(parts[4]) + "_" + std::string(parts[5]) + "_" + std::string(parts[6]) + "_";
      // Adding 0.5 before the cast rounds to the nearest millisecond instead of cutting off:
      // 5400.25 seconds ends the key in 5400250.
      ok = demo.store.set(base + std::to_string(static_cast<long long>(*duration * 1000 + 0.5)), value, error);
      // The same fraction goes under a second key that ends in the session key's eighth part. The
      // test compares text, so exactly "0" skips this write.
      if (ok && parts[7] != "0") ok = demo.store.set(base + std::string(parts[7]), value, error);
    }
    if (!ok) return answer_error(res, 500, error);
    answer(res, 200, "{\"ok\":true}");
  });
}

}  // namespace demo
