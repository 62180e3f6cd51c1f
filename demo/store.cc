/*
 * Keeps records in a sorted map behind one mutex and mirrors them to a JSON file. A change is made
 * in memory first, because save writes out the whole map, and is undone under the same lock if the
 * write fails, so readers do not see a value that missed the file. Loading has to come before the
 * first change, which would otherwise replace the file with only what memory holds. With no state
 * file the store lives in memory alone.
 */
#include "demo/store.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/utc_time.h"
#include "demo/json_out.h"

namespace demo {

namespace {

// Reads errno, so nothing that may change it can run between the failed call and this one.
std::string system_error(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

KeyValueStore::KeyValueStore(std::string state_file) : state_file_(std::move(state_file)) {}

std::optional<std::string> KeyValueStore::load() {
  if (state_file_.empty()) return std::nullopt;
  std::ifstream in(state_file_, std::ios::binary);
  if (!in) {
    // A missing file means an empty store, not an error.
    if (::access(state_file_.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;  // first run
    return system_error("cannot read", state_file_);
  }
  std::stringstream text;
  text << in.rdbuf();
  const auto doc = quor::json::Doc::parse(text.str());
  const quor::json::Value* records = doc ? quor::json::get(doc->root(), "records") : nullptr;
  if (!records || !records->IsArray()) return state_file_ + " is not a key-value state file";
  // The lock and the clearing wait until the file has parsed, so a malformed file leaves the
  // records as they were.
  std::lock_guard lock(mu_);
  records_.clear();
  for (const auto& r : records->GetArray()) {
    const auto key = quor::json::get_str(r, "key");
    const auto value = quor::json::get_str(r, "value");
    const auto updated = quor::json::get_str(r, "recordUpdated");
    if (!key || !value) continue;
    // A repeated key keeps its last entry.
    records_[std::string(*key)] = Entry{std::string(*value), std::string(updated.value_or(""))};
  }
  return std::nullopt;
}

std::string KeyValueStore::next_stamp() {
  using namespace std::chrono;
  const std::int64_t now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // A clock that stands still or steps back yields the last value plus one: after 5000000, a
  // reading of 4999999 gives 5000001, which is second 5 with fraction ".000001". The six fixed
  // digits keep text order equal to time order.
  last_micros_ = now > last_micros_ ? now : last_micros_ + 1;
  const std::time_t seconds = static_cast<std::time_t>(last_micros_ / 1000000);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(last_micros_ % 1000000));
  return quor::iso_utc(seconds, fraction);
}

bool KeyValueStore::set(std::string_view key, std::string_view value, std::string& error) {
  std::lock_guard lock(mu_);
  const auto it = records_.find(key);
  std::optional<Entry> before;
  if (it != records_.end()) before = it->second;
  records_[std::string(key)] = Entry{std::string(value), next_stamp()};
  if (save(error)) return true;
  // What failed to reach the file is not kept in memory either.
  if (before)
    records_[std::string(key)] = *before;
  else
    records_.erase(std::string(key));
  return false;
}

std::vector<StoreRecord> KeyValueStore::starts_with(std::string_view prefix) const {
  std::lock_guard lock(mu_);
  std::vector<StoreRecord> out;
  // Sorted keys put all matches side by side from lower_bound on, so the first key without the
  // prefix ends the scan. An empty prefix lists everything.
  for (auto it = records_.lower_bound(prefix); it != records_.end() && it->first.starts_with(prefix); ++it)
    out.push_back({it->first, it->second.value, it->second.updated});
  return out;
}

std::optional<std::size_t> KeyValueStore::erase_prefix(std::string_view prefix, std::string& error) {
  std::lock_guard lock(mu_);
  std::map<std::string, Entry, std::less<>> removed;
  auto it = records_.lower_bound(prefix);
  while (it != records_.end() && it->first.starts_with(prefix)) {
    // The iterator steps on before its node leaves the map.
    auto node = records_.extract(it++);
    removed.insert(std::move(node));
  }
  // When nothing matched, the file is not rewritten and the result is 0.
  if (!removed.empty() && !save(error)) {
    // Puts the same nodes back; no key can clash, since the lock was held throughout.
    records_.merge(removed);
    return std::nullopt;
  }
  return removed.size();
}

std::size_t KeyValueStore::size() const {
  std::lock_guard lock(mu_);
  return records_.size();
}

// The caller holds mu_, which is not recursive, so locking it here would deadlock.
bool KeyValueStore::save(std::string& error) const {
  if (state_file_.empty()) return true;
  JsonOut out;
  out.obj().i("version", 1).key("records").arr();
  for (const auto& [key, entry] : records_)
    out.obj().s("key", key).s("value", entry.value).s("recordUpdated", entry.updated).end_obj();
  out.end_arr().end_obj();
  const std::string text = out.text() + "\n";

  // This file is the only copy of the viewer's progress and watchlist: it is synced before
  // it replaces the old one.
  FileReplaceFailure failure;
  if (quor_replace_file(state_file_, {text}, FileDurability::only_copy, &failure)) return true;
  using Step = FileReplaceFailure::Step;
  // system_error takes its text from errno, so the recorded code goes back there first.
  errno = failure.error;
  if (failure.step == Step::replace)
    error = system_error("cannot replace", state_file_);
  else
    error = system_error(failure.step == Step::create ? "cannot create" : "cannot write",
                         quor_replace_temp_path(state_file_));
  return false;
}

}  // namespace demo
