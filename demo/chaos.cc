/*
 * Distorts the demo's data in two stages and picks calls to delay or fail. The first stage edits
 * the generated catalogue in place; the second parses a finished JSON reply, walks it with
 * Reshaper and writes it out again. Choices in replies and calls come from mix(), which hashes the
 * seed with the target and the place concerned, so they depend neither on the order of requests
 * nor on the thread. The only state kept between calls is the set of calls that have already
 * failed once.
 */
#include "demo/chaos.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "demo/rng.h"

namespace demo {

namespace {

constexpr std::uint64_t kTopicText = 901, kTopicCast = 902;

// One number from the seed and a few texts: FNV-1a, then a splitmix round to spread it.
std::uint64_t mix(std::uint64_t seed, std::initializer_list<std::string_view> parts) {
  std::uint64_t h = 1469598103934665603ull ^ seed;
  for (const std::string_view part : parts) {
    for (const char ch : part) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    // Closes each part with a byte that UTF-8 text does not contain, so {"ab", "c"} and {"a",
    // "bc"} hash differently.
    h = (h ^ 0xFF) * 1099511628211ull;
  }
  return Rng(h).next();
}

constexpr std::array<std::string_view, 10> kFragments = {"東京の夜明けと静かな海", "مرحبا بالعالم الجميل",
                                                         "שלום עולם ומה שביניהם",  "🎬🍿✨🌌👩‍👩‍👧",
                                                         "Ṩ̷̛ó̴̧n̵̡ǵ̸ ̶o̵f̷ Z̴̨a̵̢l̸g̵o",          "Привет, долгая ночь",
                                                         "Ærøskøbing fjörður",     "서울의 봄 그리고 여름",
                                                         "हिन्दी कहानी का अंत",      "ελληνική ιστορία χωρίς τέλος"};

// A long text in many scripts, begun with `start`; `broken` ends it with a byte that is not UTF-8.
std::string long_text(Rng& r, std::string_view start, std::size_t bytes, bool broken) {
  // Whole fragments are added until the length is reached, so the result may run past `bytes` by
  // part of a fragment, and a start that is already long enough gains nothing.
  std::string out(start);
  while (out.size() < bytes) {
    out += ' ';
    out += kFragments[r.below(kFragments.size())];
  }
  // 0xFF occurs nowhere in UTF-8, and 0xC3 opens a two-byte sequence that is then left unfinished.
  if (broken) out += "\xFF\xC3";
  return out;
}

bool is_picture(std::string_view text) { return text.find("/t/p/") != std::string_view::npos; }

// Members that identify a record or shape a list: they keep their values so the catalogue
// stays one catalogue (id lists may still gain a duplicate).
bool keeps_value(std::string_view key) {
  // The comparison is exact and case-sensitive, which is why several spellings of the same id key
  // are listed.
  static constexpr std::array<std::string_view, 12> kKept = {"imDbId", "IMDbId",       "IMDbID",     "id",
                                                             "Id",     "Key",          "nconst",     "idOrName",
                                                             "season", "episodeIndex", "extension1", "Items"};
  for (const auto k : kKept)
    if (key == k) return true;
  return false;
}

using Value = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// Walks one parsed reply and changes it in place. Each place is named by its path, such as
// ".List[0].Value", and roll() turns that path into a number from 0 to 99 that the methods compare
// with fixed bands. The allocator must be the document's own, because new strings and copies have
// to live as long as the document; `target` is only viewed and must outlive the walk.
class Reshaper {
 public:
  // The home page keeps its lists as lists: without them there is no site to visit.
  Reshaper(std::uint64_t seed, std::string_view target, Allocator& a)
      : seed_(seed), target_(target), a_(a), lists_stay_(target.starts_with("/api/AAA/GetHomePage")) {}

  // Only objects and arrays do anything here. A plain string or number inside an array is left as
  // it is, since scalars are changed through member(), which is called for object members.
  void walk(Value& v, const std::string& where) {
    if (v.IsObject()) {
      for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        const std::string_view key(it->name.GetString(), it->name.GetStringLength());
        const std::string here = where + "." + std::string(key);
        if (key == "Value" && it->value.IsString()) {
          duplicate_id(it->value, here);
          continue;
        }
        // Skips whatever is nested under such a key too, not just a plain value.
        if (keeps_value(key)) continue;
        member(it->value, here);
      }
    } else if (v.IsArray()) {
      std::size_t i = 0;
      for (auto& item : v.GetArray()) walk(item, where + "[" + std::to_string(i++) + "]");
      // The "#dup" suffix gives this choice a roll of its own, separate from the one member()
      // makes for the same array. The first item is copied because PushBack moves its argument,
      // which would leave v[0] null.
      if (!v.Empty() && v[0].IsString() && roll(where + "#dup") < 15) v.PushBack(Value(v[0], a_), a_);
    }
  }

 private:
  unsigned roll(const std::string& where) { return static_cast<unsigned>(mix(seed_, {target_, where}) % 100); }

  // A comma list of ids that sometimes names its first id twice.
  void duplicate_id(Value& v, const std::string& where) {
    const std::string_view text(v.GetString(), v.GetStringLength());
    // Values that are not id lists, such as playlists held as JSON text, pass through untouched.
    // About 15 in 100 id lists change: "tt1,tt2" becomes "tt1,tt2,tt1".
    if (!text.starts_with("tt") || roll(where) >= 15) return;
    const std::string_view first = text.substr(0, text.find(','));
    const std::string more = std::string(text) + "," + std::string(first);
    v.SetString(more.data(), static_cast<rapidjson::SizeType>(more.size()), a_);
  }

  // One roll decides the fate of a member, and the bands for each kind of value do not overlap.
  // For ordinary strings 0-2 gives "N/A", 3-5 an empty string, 6-7 null and 8-13 a long text, so
  // 86 in 100 stay as they were.
  void member(Value& v, const std::string& where) {
    const unsigned r = roll(where);
    if (v.IsString()) {
      const std::string_view text(v.GetString(), v.GetStringLength());
      // Picture addresses only go missing; they do not get long text appended.
      if (is_picture(text)) {
        if (r < 10)
          v.SetString("", a_);
        else if (r < 14)
          v.SetNull();
        return;
      }
      if (r < 3)
        v.SetString("N/A", a_);
      else if (r < 6)
        v.SetString("", a_);
      else if (r < 8)
        v.SetNull();
      else if (r < 14) {
        // Seeded apart from `r`, so the length and the fragments do not follow from the band that
        // was hit. `text` views the string inside v, so the new text is completed before SetString
        // replaces it.
        Rng rng(mix(seed_, {target_, where, "text"}));
        const std::string text_out = long_text(rng, text, 300 + rng.below(900), r == 13);
        v.SetString(text_out.data(), static_cast<rapidjson::SizeType>(text_out.size()), a_);
      }
    } else if (v.IsNumber()) {
      // Sent as strings because JSON has no literal for nan or inf, and the Writer by default
      // stops at such a double. Rolls 6, 7 and 8 pick them in order.
      static constexpr std::array<const char*, 3> kOdd = {"nan", "inf", "1e999"};
      if (r < 6) {
        char text[40];
        std::snprintf(text, sizeof text, "%g", v.GetDouble());
        v.SetString(text, a_);
      } else if (r < 9) {
        v.SetString(kOdd[r - 6], a_);
      } else if (r < 10) {
        v.SetDouble(1e300);
      } else if (r < 12) {
        v.SetNull();
      }
    } else if (v.IsBool()) {
      if (r < 4) v.SetNull();
    } else if (v.IsArray()) {
      // The items are reshaped first, so an object that replaces its list carries its changes
      // along. It is copied out beforehand because the assignment discards the array it lives in.
      walk(v, where);
      // One object where a list of objects is expected.
      if (r < 5 && !lists_stay_ && !v.Empty() && v[0].IsObject()) {
        Value first(v[0], a_);
        v = first;
      }
    } else if (v.IsObject()) {
      walk(v, where);
    }
  }

  std::uint64_t seed_;
  std::string_view target_;
  Allocator& a_;
  bool lists_stay_;
};

}  // namespace

void apply_chaos_catalogue(Catalogue& c, std::uint64_t chaos_seed) {
  for (Title& t : c.titles) {
    // Each title has its own random stream keyed by its index, so a change to one title does not
    // shift the choices for the next.
    Rng r = Rng::of(chaos_seed, kTopicText, static_cast<std::uint64_t>(t.index));
    if (r.chance(0.08)) t.name = long_text(r, t.name, 120 + r.below(300), false);
    if (r.chance(0.1)) t.plot = long_text(r, t.plot, 2000 + r.below(3000), r.chance(0.3));
    if (r.chance(0.05)) t.original_name = long_text(r, "", 60, false);
  }
  for (Person& p : c.people) {
    // The offset keeps people's streams apart from titles' under the same topic: at scale 100
    // there are (420 + 84) * 100 = 50,400 titles, well below 100,000.
    Rng r = Rng::of(chaos_seed, kTopicText, 100000 + static_cast<std::uint64_t>(p.index));
    if (r.chance(0.08)) p.name = long_text(r, p.name, 100 + r.below(200), false);
    if (r.chance(0.1)) p.biography = long_text(r, p.biography, 3000, r.chance(0.3));
  }
  // One movie with 400 cast entries.
  Rng r = Rng::of(chaos_seed, kTopicCast, 0);
  // Movies come first in `titles`, so an index below movie_count cannot land on a series.
  Title& crowded = c.titles[r.below(static_cast<std::size_t>(c.movie_count))];
  while (crowded.credits.size() < static_cast<std::size_t>(kChaosCastCount)) {
    // A movie with 8 credits goes on with person 8 as "Crowd 8", wrapping around when the people
    // run out. Only the credits grow; the people's own title lists stay as they were.
    const int person = static_cast<int>(crowded.credits.size() % c.people.size());
    crowded.credits.push_back({person, "Crowd " + std::to_string(crowded.credits.size())});
  }
  // A playlist of 1,000 titles, some of them twice.
  NamedList everything{"Everything at once", {}};
  for (std::size_t i = 0; i < kChaosPlaylistSize; ++i)
    everything.titles.push_back(static_cast<int>((i * 7) % c.titles.size()));
  c.movies.push_back(std::move(everything));
}

bool chaos_reshapes(std::string_view path) {
  return path.starts_with("/api/AAA/Get") && path != "/api/AAA/GetUserInfos"
             ? true
             : path == "/api/Sort/ByIMDb" || path == "/api/IMDbMultiple" || path == "/search";
}

std::string chaos_reply(std::uint64_t chaos_seed, std::string_view target, std::string_view body) {
  rapidjson::Document doc;
  doc.Parse(body.data(), body.size());
  if (doc.HasParseError()) return std::string(body);
  // The Writer does not validate UTF-8 by default, so the broken bytes added here reach the reply
  // unchanged.
  Reshaper(chaos_seed, target, doc.GetAllocator()).walk(doc, "");
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  doc.Accept(writer);
  return std::string(out.GetString(), out.GetSize());
}

// The path decides whether a call may be disturbed at all, while the roll uses the whole target,
// so two queries to one path can fare differently. The home page is exempt even though its reply
// is reshaped.
ChaosCall Chaos::decide(std::string_view method, std::string_view path, std::string_view target) {
  const bool catalogue_call =
      (chaos_reshapes(path) && path != "/api/AAA/GetHomePage") || path == "/api/Finder/GetFiles";
  if (!catalogue_call) return ChaosCall::plain;
  const unsigned r = static_cast<unsigned>(mix(seed_, {method, target, "call"}) % 100);
  if (r < 4) {
    std::lock_guard lock(mu_);
    const std::string key = std::string(method) + " " + std::string(target);
    // insert() reports true only for the first request with this method and target, so a repeat is
    // answered normally. The lock keeps two simultaneous first requests from both failing.
    return failed_.insert(key).second ? ChaosCall::fail : ChaosCall::plain;
  }
  return r < 8 ? ChaosCall::slow : ChaosCall::plain;
}

}  // namespace demo
