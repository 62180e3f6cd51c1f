/*
 * Writes one person's full record and a page of the popular people list as JSON. Both read the
 * catalogue without changing it, and picture addresses come from Links, built from the person's nm
 * value.
 */
#include <algorithm>
#include <numeric>

#include "demo/records.h"

namespace demo {

void write_person_record(JsonOut& out, const Catalogue& c, const Links& links, const Person& p) {
  const std::string profile = links.image("w342", "profile", p.nm);
  out.obj().i("id", p.id).s("imDbId", p.nm).s("name", p.name).s("biography", p.biography);
  out.s("birthday", p.birthday);
  out.key("deathday");
  // An empty date is sent as null, not as an empty string.
  if (p.deathday.empty())
    out.null();
  else
    out.str(p.deathday);
  out.s("placeOfBirth", p.place).s("knownForDepartment", p.department);
  out.key("homepage");
  if (p.homepage.empty())
    out.null();
  else
    out.str(p.homepage);
  out.s("profileUrl", profile).d("popularity", p.popularity);
  // The profile picture is also the first entry of the gallery, as the service sends it.
  out.key("pictures").arr();
  out.obj().s("url", profile).i("width", 800).i("height", 1200).end_obj();
  // p.pictures counts the profile picture, so the loop starts at 2: with 4 it adds "-2", "-3" and
  // "-4"; with 0 or 1, nothing.
  for (int n = 2; n <= p.pictures; ++n)
    out.obj()
        .s("url", links.image("original", "profile", p.nm + "-" + std::to_string(n)))
        .i("width", 800)
        .i("height", 1200)
        .end_obj();
  out.end_arr();
  out.key("relatedIMDbIds").arr();
  for (const int t : p.titles) out.str(c.titles[static_cast<std::size_t>(t)].id);
  out.end_arr();
  out.end_obj();
}

std::string popular_people(const Catalogue& c, const Links& links, std::size_t page, std::size_t per_page) {
  // Sorts indices, as the catalogue is const. The stable sort keeps people of equal popularity in
  // catalogue order.
  std::vector<int> order(c.people.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return c.people[static_cast<std::size_t>(a)].popularity > c.people[static_cast<std::size_t>(b)].popularity;
  });
  JsonOut out;
  out.arr();
  // Pages count from 0. With 50 people and 20 per page, page 2 runs from 40 to 50 and page 3 is an
  // empty array.
  const std::size_t start = std::min(order.size(), page * per_page);
  const std::size_t end = std::min(order.size(), start + per_page);
  for (std::size_t i = start; i < end; ++i) {
    const Person& p = c.people[static_cast<std::size_t>(order[i])];
    out.obj().s("name", p.name).i("id", p.id).s("imDbId", p.nm).s("knownForDepartment", p.department);
    out.s("profileUrl", links.image("w185", "profile", p.nm)).d("popularity", p.popularity).end_obj();
  }
  out.end_arr();
  return out.text();
}

}  // namespace demo
