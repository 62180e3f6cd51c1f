// Text that must not outlive its use, such as a password or a request body holding one:
// one fixed allocation that never moves (so no stray copies are left behind by growth)
// and is overwritten with zeros when the owner goes away or calls wipe().
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

class SecretText {
 public:
  explicit SecretText(std::size_t capacity) : buf_(std::make_unique<char[]>(capacity + 1)), cap_(capacity) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { wipe(); }

  // Appends what fits; the rest is cut. Returns false when something was cut.
  bool append(std::string_view text);
  bool push_back(char c) { return append(std::string_view(&c, 1)); }
  void pop_back() { buf_[--len_] = '\0'; }
  std::string_view view() const { return std::string_view(buf_.get(), len_); }
  const char* c_str() const { return buf_.get(); }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  std::size_t capacity() const { return cap_; }
  void wipe();

 private:
  std::unique_ptr<char[]> buf_;
  std::size_t cap_;
  std::size_t len_ = 0;
};
