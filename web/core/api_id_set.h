// A set of ids that a page takes from one API model (the visitor's watched titles, the ids
// on the watchlist): asked for once per page, through the web's kept copy of the model
// (web/core/model_cache.h); until it is loaded, or when the API fails, it is empty. The
// page may change it afterwards (a title just added stays marked).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::web {

class ApiIdSet {
 public:
  // Takes the ids out of the model's answer.
  using Reader = std::set<std::string> (*)(const quor::json::Value& answer);

  ApiIdSet(std::string path, Reader read) : path_(std::move(path)), read_(read) {}
  ApiIdSet(const ApiIdSet&) = delete;
  ApiIdSet& operator=(const ApiIdSet&) = delete;

  // The first call asks the API for the model; later calls do nothing.
  void load();
  bool has(std::string_view id) const { return ids_.contains(id); }
  // Puts `id` into the set (`on`) or takes it out.
  void mark(std::string_view id, bool on);
  // The ids in order, each followed by ",": what the parts of a page drawn from the set
  // depend on.
  std::string joined() const;

 private:
  std::string path_;
  Reader read_;
  std::set<std::string, std::less<>> ids_;
  bool loaded_ = false;
};

}  // namespace quor::web
