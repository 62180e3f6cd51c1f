// The catalogue service's endpoints and the people search service.
#include <httplib.h>

#include <algorithm>
#include <charconv>

#include "common/json.h"
#include "common/text_ids.h"
#include "demo/demo.h"
#include "demo/records.h"
#include "demo/search.h"

namespace demo {

namespace {

// Drops empty ids and repeats and keeps the order of first appearance, so "b,a,,b" gives "b", "a".
// Callers rely on this when they count the ids asked for.
std::vector<std::string> split_ids(std::string_view text) {
  std::vector<std::string> out;
  std::optional<std::string_view> cursor = text;
  // quor_csv_next moves the cursor along, and the loop ends once it leaves the cursor without a
  // value.
  while (cursor) {
    std::string id = quor_csv_next(cursor, 64);
    if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

// Reads a count that must fill the whole parameter. Absent, malformed, negative or overflowing
// text gives the fallback, while a readable number above `most` is lowered to it. For pageNumbers,
// "9000" gives 5000, but "-1" and "12x" give 20.
std::size_t count_param(const httplib::Request& req, const char* name, std::size_t fallback, std::size_t most) {
  const std::string text = req.get_param_value(name);
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
  return std::min(n, most);
}

// Ids in rating order, best first; ids the catalogue does not know keep their order at the end.
std::string sorted_by_rating(const Catalogue& c, std::vector<std::string> ids) {
  // An unknown id counts as -1. The strict comparison makes equal ratings equivalent, as the sort
  // requires, and the stable sort then leaves them in the order asked.
  std::stable_sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
    const Title* ta = c.title(a);
    const Title* tb = c.title(b);
    return (ta ? ta->imdb : -1.0) > (tb ? tb->imdb : -1.0);
  });
  JsonOut out;
  out.arr();
  for (const auto& id : ids) out.str(id);
  out.end_arr();
  return out.text();
}

}  // namespace

void add_catalogue_routes(httplib::Server& server, Demo& demo) {
  // These are references to members of demo, not copies. The handlers go on using them after this
  // function returns, so demo must live as long as the server answers requests.
  const Catalogue& c = demo.catalogue;
  const Links& links = demo.links;

  // The service answers a kids' profile with family titles only.
  server.Get("/api/AAA/GetHomePage", [&demo](const httplib::Request& req, httplib::Response& res) {
    // The profile is compared as text, so an absent, unknown or differently written id such as
    // "01" gets the standard page.
    const bool kids = req.get_param_value("profileId") == std::to_string(KIDS_PROFILE);
    answer(res, 200, kids ? demo.kids_home_page : demo.home_page);
  });

  server.Get("/api/AAA/GetMovieBasics", [&c, &links](const httplib::Request& req, httplib::Response& res) {
    JsonOut out;
    out.arr();
    // Unknown ids are skipped without a trace, so the array can be shorter than the list asked for
    // and clients must match records by id, not by position.
    for (const auto& id : split_ids(req.get_param_value("ids")))
      if (const Title* t = c.title(id)) write_basics(out, c, links, *t, Casing::Camel);
    out.end_arr();
    answer(res, 200, out.text());
  });

  server.Get("/api/Sort/ByIMDb", [&c](const httplib::Request& req, httplib::Response& res) {
    // Only an absent parameter is refused; one that is present but empty passes this check.
    if (!req.has_param("ids")) return answer_error(res, 400, "ids is required");
    answer(res, 200, sorted_by_rating(c, split_ids(req.get_param_value("ids"))));
  });
  server.Post("/api/Sort/ByIMDb", [&c](const httplib::Request& req, httplib::Response& res) {
    const auto doc = quor::json::Doc::parse(req.body);
    if (!doc || !doc->root().IsArray()) return answer_error(res, 400, "the body must be a JSON array of ids");
    std::vector<std::string> ids;
    // Entries that are not strings are ignored rather than refused, and repeats are dropped as in
    // split_ids. Unlike there, an empty string is kept and sorts with the unknown ids.
    for (const auto& v : doc->root().GetArray())
      if (v.IsString() && std::find(ids.begin(), ids.end(), quor::json::as_view(v)) == ids.end())
        ids.emplace_back(quor::json::as_view(v));
    answer(res, 200, sorted_by_rating(c, std::move(ids)));
  });

  server.Get("/api/AAA/GetMovieDetails", [&c, &links](const httplib::Request& req, httplib::Response& res) {
    // Repeats are already gone here, so the same id given twice counts as one id and is answered
    // with a single record, not an array.
    const auto ids = split_ids(req.get_param_value("ids"));
    if (ids.empty()) return answer_error(res, 400, "ids is required");
    std::vector<const Title*> found;
    for (const auto& id : ids)
      if (const Title* t = c.title(id)) found.push_back(t);
    // The answer is 404 only when none of the ids is known; a partial match is answered with the
    // records that were found.
    if (found.empty()) return answer_error(res, 404, "no such title");
    JsonOut out;
    // One id asked: one record; several: an array of the records found.
    if (ids.size() > 1) out.arr();
    for (const Title* t : found) write_title_record(out, c, links, *t);
    // Tests the number of ids asked, as the opening bracket does, not the number found. Two ids of
    // which one is known give an array of one record, so the client can predict the shape from its
    // own request.
    if (ids.size() > 1) out.end_arr();
    answer(res, 200, out.text());
  });

  server.Get("/api/AAA/GetPeopleDetail", [&c, &links](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("id");
    if (id.empty()) return answer_error(res, 400, "id is required");
    // A null result means the id is unknown; it must be ruled out before the record is written
    // from the reference.
    const Person* p = c.person(id);
    if (!p) return answer_error(res, 404, "no such person");
    JsonOut out;
    write_person_record(out, c, links, *p);
    answer(res, 200, out.text());
  });

  server.Get("/api/AAA/GetPeoplePopular", [&c, &links](const httplib::Request& req, httplib::Response& res) {
    // Pages count from 0. A bad value falls back to the first page or to 20 people instead of
    // causing an error, and the limits cap what a request can ask for.
    const std::size_t page = count_param(req, "pageIndex", 0, 1000000);
    const std::size_t per_page = count_param(req, "pageNumbers", 20, 5000);
    answer(res, 200, popular_people(c, links, page, per_page));
  });

  server.Get("/api/IMDbMultiple", [&c](const httplib::Request& req, httplib::Response& res) {
    const auto hits = search_titles(c, req.get_param_value("query"));
    // A search without hits is answered with 400 here, unlike the 404 of the lookups by id.
    if (hits.empty()) return answer_error(res, 400, "no result");
    JsonOut out;
    out.arr();
    // The hits are positions in c.titles, so they hold only for this catalogue and are turned into
    // ids before they leave the service.
    for (const int t : hits) out.str(c.titles[static_cast<std::size_t>(t)].id);
    out.end_arr();
    answer(res, 200, out.text());
  });

  // The people search service: the best match for a name.
  server.Get("/search", [&c](const httplib::Request& req, httplib::Response& res) {
    const std::string q = req.get_param_value("q");
    // Checks the words rather than the raw text, so a q that yields no search words is refused
    // just like a missing one.
    if (search_words(q).empty()) return answer_error(res, 400, "q is required");
    const auto hit = search_person(c, q);
    // The hit is an optional index, so this tests whether there is one. Index 0 is a valid person
    // and must not be taken for a miss.
    if (!hit) return answer_error(res, 404, "nobody of that name");
    const Person& p = c.people[static_cast<std::size_t>(*hit)];
    JsonOut out;
    out.obj().s("nconst", p.nm).s("primaryName", p.name).s("primaryProfession", p.department);
    // Takes the first four characters, so a birthday written "1975-03-02" gives "1975". An empty
    // birthday gives an empty string, because substr accepts position 0 there.
    out.s("birthYear", p.birthday.substr(0, 4)).key("knownForTitles").arr();
    // Lists the first four titles at most, in the order the person's record holds them.
    for (std::size_t i = 0; i < p.titles.size() && i < 4; ++i)
      out.str(c.titles[static_cast<std::size_t>(p.titles[i])].id);
    out.end_arr().end_obj();
    answer(res, 200, out.text());
  });
}

}  // namespace demo
