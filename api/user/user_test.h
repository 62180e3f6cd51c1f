// Test support for the user modules: a key-value store inside the upstream test server
// (listing, prefix deletion and setting, as the catalogue service offers them) next to the
// fake basics service. Not part of the library.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/json.h"
#include "common/text_codec.h"
#include "tests/support/catalog_fixture.h"

namespace quor::test {

inline std::string query_param(std::string_view query, std::string_view name) {
  for (std::size_t pos = 0; pos <= query.size();) {
    const std::size_t amp = std::min(query.find('&', pos), query.size());
    const std::string_view pair = query.substr(pos, amp - pos);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
      return percent_decode(pair.substr(name.size() + 1));
    pos = amp + 1;
  }
  return {};
}

// The store: records by key, each with its value and a "recordUpdated" that grows with
// every change.
class FakeStore {
 public:
  explicit FakeStore(UpstreamServer& up) {
    up.on_call("/api/KeyValue/StartsWith", [this](const UpstreamRequest& r) { return answer(r); });
    up.on_call("/api/KeyValue/Set", [this](const UpstreamRequest& r) { return set_from(r.body); });
  }

  void put(const std::string& key, const std::string& value) {
    std::lock_guard lock(mu_);
    records_[key] = {value, stamp()};
  }
  void put_at(const std::string& key, const std::string& value, const std::string& updated) {
    std::lock_guard lock(mu_);
    records_[key] = {value, updated};
  }
  bool has(const std::string& key) const {
    std::lock_guard lock(mu_);
    return records_.count(key) > 0;
  }
  std::string value(const std::string& key) const {
    std::lock_guard lock(mu_);
    const auto it = records_.find(key);
    return it == records_.end() ? std::string() : it->second.value;
  }
  std::size_t size() const {
    std::lock_guard lock(mu_);
    return records_.size();
  }

 private:
  struct Record {
    std::string value, updated;
  };

  std::string stamp() {
    char buf[40];
    std::snprintf(buf, sizeof buf, "2025-01-01T00:00:%02d.%06d", (tick_ / 1000000) % 60, tick_ % 1000000);
    ++tick_;
    return buf;
  }

  UpstreamAnswer answer(const UpstreamRequest& r) {
    const std::string prefix = query_param(r.query, "k");
    std::lock_guard lock(mu_);
    if (prefix.empty()) return {.status = 400, .body = "{}"};
    if (r.method == "DELETE") {
      std::size_t gone = 0;
      for (auto it = records_.lower_bound(prefix); it != records_.end() && it->first.starts_with(prefix);) {
        it = records_.erase(it);
        ++gone;
      }
      return {.status = gone ? 200 : 404, .body = "{}"};
    }
    json::Doc doc;
    auto& list = doc.set_array();
    for (auto it = records_.lower_bound(prefix); it != records_.end() && it->first.starts_with(prefix); ++it) {
      json::Value rec(rapidjson::kObjectType);
      json::add(rec, "key", it->first, doc.alloc());
      json::add(rec, "value", it->second.value, doc.alloc());
      json::add(rec, "recordUpdated", it->second.updated, doc.alloc());
      list.PushBack(rec, doc.alloc());
    }
    return {.body = json::write(list).value_or("[]")};
  }

  UpstreamAnswer set_from(const std::string& body) {
    const auto doc = json::Doc::parse(body);
    const auto key = doc ? json::get_str(doc->root(), "Key") : std::nullopt;
    const auto value = doc ? json::get_str(doc->root(), "Value") : std::nullopt;
    if (!key || !value) return {.status = 400, .body = "{}"};
    put(std::string(*key), std::string(*value));
    return {.body = "{}"};
  }

  mutable std::mutex mu_;
  std::map<std::string, Record> records_;
  int tick_ = 0;
};

// A user-module test: the test cache directory, the upstream test server with the fake
// basics service and the store.
class UserTest : public CatalogTest {
 protected:
  UserTest() { serve_fake_basics(up); }
  FakeStore store{up};
};

}  // namespace quor::test
