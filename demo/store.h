// KeyValueStore: the key-value store of the catalogue service, in memory and, when a state
// file is given, saved to that file after every change (written to a temporary file beside
// it, synced, then renamed over it, so a crash never leaves half a file). Every record
// carries the time of its last change ("recordUpdated"), strictly increasing within a run
// so that newer records always compare greater as text.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

struct StoreRecord {
  std::string key;
  std::string value;
  std::string updated;  // "2025-05-01T10:00:00.123456Z"
};

class KeyValueStore {
 public:
  explicit KeyValueStore(std::string state_file = {});

  // Reads the state file when there is one; an error text when it exists but cannot be read.
  std::optional<std::string> load();

  // Stores a value; false (with the reason) when the state file could not be written.
  bool set(std::string_view key, std::string_view value, std::string& error);
  std::vector<StoreRecord> starts_with(std::string_view prefix) const;
  // Removes every record whose key begins with `prefix`; how many went, or none when the
  // state file could not be written (with the reason).
  std::optional<std::size_t> erase_prefix(std::string_view prefix, std::string& error);
  std::size_t size() const;

 private:
  struct Entry {
    std::string value;
    std::string updated;
  };
  std::string next_stamp();
  bool save(std::string& error) const;

  mutable std::mutex mu_;
  std::map<std::string, Entry, std::less<>> records_;
  std::string state_file_;
  std::int64_t last_micros_ = 0;
};

}  // namespace demo
