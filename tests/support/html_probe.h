// Test helper: parses an HTML text with libxml2's HTML parser and answers XPath
// questions about it, so tests assert on elements and attributes instead of on strings.
//
//   HtmlProbe page(html);
//   EXPECT_EQ(page.count("//a[@class='quor-tab'][@aria-current='page']"), 1);
//   EXPECT_EQ(page.text("//title"), "DRAVE+");
//   EXPECT_EQ(page.attr("//img[@class='hero-logo']", "src"), "...");
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;

class HtmlProbe {
 public:
  explicit HtmlProbe(std::string_view html);
  ~HtmlProbe();
  HtmlProbe(const HtmlProbe&) = delete;
  HtmlProbe& operator=(const HtmlProbe&) = delete;

  // Number of nodes the expression selects.
  int count(const std::string& xpath) const;
  // Text content of each selected node, in document order.
  std::vector<std::string> texts(const std::string& xpath) const;
  // Text of the first selected node ("" when none).
  std::string text(const std::string& xpath) const;
  // Attribute of the first selected node ("" when none).
  std::string attr(const std::string& xpath, const std::string& name) const;
  // The attribute of every selected node.
  std::vector<std::string> attrs(const std::string& xpath, const std::string& name) const;

 private:
  _xmlDoc* doc_ = nullptr;
};

// The body of a route answer (after the first empty line), or the whole text.
std::string_view answer_body(std::string_view answer);
