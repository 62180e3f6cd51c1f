// "/_demo/": the control interface tests use. Settings are read from the query or from a
// JSON object body, whichever is given:
//   POST   /_demo/latency  ms=N [path=PATTERN]       added latency (0 removes the rule)
//   DELETE /_demo/latency
//   POST   /_demo/fail     path=PATTERN [status=503] [times=N] [body=TEXT] [method=M] [type=CT]
//   DELETE /_demo/fail
//   GET    /_demo/log      [since=SEQ]               {"next":N,"requests":[...]}
//   DELETE /_demo/log
//   POST   /_demo/reset                              latency, forced answers and log
//   GET    /_demo/info                               seed, counts, the account, sample ids
#include <httplib.h>

#include <charconv>
#include <optional>

#include "common/json.h"
#include "demo/demo.h"
#include "demo/json_out.h"
#include "demo/title_quirks.h"

namespace demo {

namespace {

// Looks a setting up in the query first and then in the JSON body, so handlers need not know which
// one the caller used. The body is parsed once, in the constructor. The object keeps a reference
// to the request and must not outlive it.
class Settings {
 public:
  explicit Settings(const httplib::Request& req) : req_(req), doc_(quor::json::Doc::parse(req.body)) {
    // A body that is valid JSON but not an object is dropped too, because text() looks up names on
    // the root. bad_body() still reports it, since the request's body is not empty.
    if (doc_ && !doc_->root().IsObject()) doc_.reset();
  }
  // An empty body is fine, as the settings may all be in the query. A body that is there but
  // unusable counts as bad even when the query has everything.
  bool bad_body() const { return !req_.body.empty() && !doc_; }

  std::optional<std::string> text(const char* name) const {
    // A parameter that is present but empty is returned as empty text; it does not fall through to
    // the body.
    if (req_.has_param(name)) return req_.get_param_value(name);
    if (!doc_) return std::nullopt;
    const quor::json::Value* v = quor::json::get_present(doc_->root(), name);
    if (!v) return std::nullopt;
    if (v->IsString()) return std::string(quor::json::as_view(*v));
    // Values that are not strings come back as their JSON text, so 250 and "250" read the same to
    // number(). A forced body may therefore also be given as a plain JSON object.
    return quor::json::write(*v);
  }
  // A whole number from 0 to `most`; none when absent, `bad` set when malformed.
  std::optional<long long> number(const char* name, long long most, bool& bad) const {
    // The two empty results differ: an absent setting leaves `bad` alone, so the caller may use a
    // default, while a malformed one sets it. `bad` is not cleared here, so one flag can collect
    // the outcome of several calls.
    const auto t = text(name);
    if (!t) return std::nullopt;
    long long n = 0;
    const auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), n);
    // The number must fill the whole text and lie in range: "250ms", "1.5", "-1" and an
    // overflowing number are all malformed.
    if (t->empty() || ec != std::errc() || end != t->data() + t->size() || n < 0 || n > most) {
      bad = true;
      return std::nullopt;
    }
    return n;
  }

 private:
  const httplib::Request& req_;
  // Empty when the body is missing, does not parse or is not an object.
  std::optional<quor::json::Doc> doc_;
};

// Returns the first match in catalogue order, so the same catalogue gives the same sample each
// time, or null when no title fits. The pointer refers into c.titles. `keep` is a plain function
// pointer, so the lambdas passed in cannot capture anything.
const Title* first_title(const Catalogue& c, bool (*keep)(const Title&)) {
  for (const Title& t : c.titles)
    if (keep(t)) return &t;
  return nullptr;
}

std::string info(const Demo& demo) {
  const Catalogue& c = demo.catalogue;
  JsonOut out;
  out.obj().b("ok", true).i("seed", static_cast<std::int64_t>(c.seed)).s("publicUrl", demo.links.base);
  out.s("markerHost", demo.links.marker_host);
  out.key("counts")
      .obj()
      .i("movies", c.movie_count)
      .i("series", c.series_count)
      .i("people", static_cast<std::int64_t>(c.people.size()));
  out.i("collections", static_cast<std::int64_t>(c.collections.size()))
      .i("genres", static_cast<std::int64_t>(c.genres.size()));
  out.i("storeRecords", static_cast<std::int64_t>(demo.store.size()));
  // One total over the six groups of lists in the catalogue.
  out.i("lists", static_cast<std::int64_t>(c.lists.size() + c.production.size() + c.movies.size() + c.series.size() +
                                           c.playlist_collections.size() + c.genre_lists.size()))
      .end_obj();
  out.i("scale", c.scale);
  const ListFacts largest = largest_list(c);
  out.key("largestList")
      .obj()
      .s("kind", largest.kind)
      .s("name", largest.name)
      .i("titles", static_cast<std::int64_t>(largest.titles))
      .end_obj();
  out.key("account").obj().s("email", demo.account.email).s("userId", demo.account.user_id).end_obj();
  out.key("samples").obj();
  // A sample without a matching title is left out of the object altogether, so a test must check
  // that the name is there before using it.
  auto sample = [&](const char* name, bool (*keep)(const Title&)) {
    if (const Title* t = first_title(c, keep)) out.s(name, t->id);
  };
  sample("movie", [](const Title& t) { return !t.series; });
  // The size test comes first and makes front() valid. Asking for a first season numbered 1 or
  // more leaves out series whose list opens with season 0, which "specialsSeries" below looks for.
  sample("series", [](const Title& t) { return t.series && t.seasons.size() >= 2 && t.seasons.front().number >= 1; });
  sample("playableMovie", [](const Title& t) { return !t.series && t.playable(); });
  sample("playableSeries", [](const Title& t) { return t.series && t.playable(); });
  sample("unplayable", [](const Title& t) { return !t.playable(); });
  sample("highSpeed", [](const Title& t) { return t.high_speed; });
  // This sample needs an even index and "directMovie" an odd one, so the two can never be the same
  // title.
  sample("markerMovie", [](const Title& t) { return !t.series && t.playable() && t.index % 2 == 0; });
  sample("directMovie", [](const Title& t) { return !t.series && t.playable() && t.index % 2 == 1 && !t.high_speed; });
  sample("collectionMovie", [](const Title& t) { return t.collection >= 0; });
  sample("logoTitle", [](const Title& t) { return t.logo; });
  sample("oneRelated", [](const Title& t) { return !t.series && t.related.size() == 1; });
  sample("manyRelated", [](const Title& t) { return t.related.size() >= kManyRelatedCount; });
  // Ten characters are "tt" and eight digits, as in "tt12345678".
  sample("eightDigit", [](const Title& t) { return t.id.size() == 10; });
  sample("noTrailer", [](const Title& t) { return t.videos.empty(); });
  sample("omdbNA", [](const Title& t) { return !t.omdb && t.variant % 2 == 0; });
  sample("specialsSeries",
         [](const Title& t) { return t.series && !t.seasons.empty() && t.seasons.front().number == 0; });
  // Tests again for an empty season list before front(), because being playable is a separate
  // condition that this code does not tie to having seasons.
  sample("playableSpecials", [](const Title& t) {
    return t.series && t.playable() && !t.seasons.empty() && t.seasons.front().number == 0;
  });
  // front() needs at least one person, so a catalogue must have people before this is called.
  const Person& p = c.people.front();
  out.s("person", p.nm).i("personId", p.id).s("personName", p.name);
  // Closes the samples and then the whole answer; the counts, the largest list and the account
  // were closed where they were written.
  out.end_obj().end_obj();
  return out.text();
}

}  // namespace

void add_control_routes(httplib::Server& server, Demo& demo) {
  Control& control = demo.control;

  server.Get("/_demo/info", [&demo](const httplib::Request&, httplib::Response& res) { answer(res, 200, info(demo)); });

  server.Post("/_demo/latency", [&control](const httplib::Request& req, httplib::Response& res) {
    const Settings s(req);
    // Starting the flag from the state of the body lets the single check below cover both an
    // unusable body and a malformed number.
    bool bad = s.bad_body();
    // Here ms has no default: absent is refused just like malformed, while 0 is a valid value.
    const auto ms = s.number("ms", 120000, bad);
    if (bad || !ms) return answer_error(res, 400, "ms must be a number of milliseconds from 0 to 120000");
    // Without a path the rule is set for the pattern "*".
    control.set_latency(s.text("path").value_or("*"), static_cast<int>(*ms));
    answer(res, 200, "{\"ok\":true}");
  });
  server.Delete("/_demo/latency", [&control](const httplib::Request&, httplib::Response& res) {
    control.clear_latency();
    answer(res, 200, "{\"ok\":true}");
  });

  server.Post("/_demo/fail", [&control](const httplib::Request& req, httplib::Response& res) {
    const Settings s(req);
    bool bad = s.bad_body();
    ForcedAnswer a;
    // Empty text stands for a missing path and is refused below, so an explicitly empty path is
    // refused as well.
    a.pattern = s.text("path").value_or("");
    // A malformed status also ends up as 503 here, but `bad` is then set and the request is
    // refused before the rule is used.
    a.status = static_cast<int>(s.number("status", 599, bad).value_or(503));
    a.remaining = static_cast<int>(s.number("times", 1000000, bad).value_or(0));
    a.method = s.text("method").value_or("");
    a.body = s.text("body").value_or("{\"message\":\"forced by the demo control interface\"}");
    // The default type suits the default JSON body; a caller who forces another kind of text has
    // to give the type as well.
    a.content_type = s.text("type").value_or("application/json");
    // number() only guarantees 0 to 599, so the lower limit is tested here: 99 gets this far and
    // is refused, while 600 has already set `bad`. Nothing is registered until all settings have
    // passed.
    if (bad || a.pattern.empty() || a.status < 100)
      return answer_error(res, 400, "path is required; status must be 100-599 and times a count (0: until cleared)");
    control.force(std::move(a));
    // Counted after the new rule was added. `a` has been moved from by now and must not be read
    // again.
    answer(res, 200, "{\"ok\":true,\"rules\":" + std::to_string(control.forced_count()) + "}");
  });
  server.Delete("/_demo/fail", [&control](const httplib::Request&, httplib::Response& res) {
    control.clear_forced();
    answer(res, 200, "{\"ok\":true}");
  });

  server.Get("/_demo/log", [&control](const httplib::Request& req, httplib::Response& res) {
    bool bad = false;
    // The temporary Settings lives to the end of this statement, and the number it returns is a
    // value, so nothing refers to it afterwards. bad_body() is not asked here, so an unusable body
    // is ignored. An absent `since` means 0.
    const auto since = Settings(req).number("since", 1LL << 62, bad);
    if (bad) return answer_error(res, 400, "since must be a sequence number");
    answer(res, 200, control.log_json(static_cast<std::uint64_t>(since.value_or(0))));
  });
  server.Delete("/_demo/log", [&control](const httplib::Request&, httplib::Response& res) {
    control.clear_log();
    answer(res, 200, "{\"ok\":true}");
  });

  server.Post("/_demo/reset", [&control](const httplib::Request&, httplib::Response& res) {
    control.reset();
    answer(res, 200, "{\"ok\":true}");
  });
}

}  // namespace demo
