/*
 * Parses the HTML once into a libxml2 tree and answers each XPath query over it. A query goes
 * through run, which fills an XPathResult whose destructor frees the evaluation objects, while
 * strings that libxml2 allocates are copied and freed by take. The single-value methods take the
 * first entry of their list counterparts. answer_body works on plain text and needs no tree.
 */
#include "tests/support/html_probe.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

namespace {

struct XPathResult {
  xmlXPathContextPtr ctx = nullptr;
  xmlXPathObjectPtr obj = nullptr;
  ~XPathResult() {
    if (obj) xmlXPathFreeObject(obj);
    if (ctx) xmlXPathFreeContext(ctx);
  }
  // A failed evaluation, or one that yields a number or string instead of nodes, counts as 0, so
  // loops bounded by size() never make node() follow a null pointer.
  int size() const { return obj && obj->nodesetval ? obj->nodesetval->nodeNr : 0; }
  xmlNodePtr node(int i) const { return obj->nodesetval->nodeTab[i]; }
};

void run(XPathResult& r, xmlDocPtr doc, const std::string& xpath) {
  if (!doc) return;
  r.ctx = xmlXPathNewContext(doc);
  r.obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), r.ctx);
}

std::string take(xmlChar* text) {
  if (!text) return {};
  std::string out(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return out;
}

}  // namespace

HtmlProbe::HtmlProbe(std::string_view html) {
  doc_ = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "utf-8",
                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}

HtmlProbe::~HtmlProbe() {
  if (doc_) xmlFreeDoc(doc_);
}

int HtmlProbe::count(const std::string& xpath) const {
  XPathResult r;
  run(r, doc_, xpath);
  return r.size();
}

std::vector<std::string> HtmlProbe::texts(const std::string& xpath) const {
  XPathResult r;
  run(r, doc_, xpath);
  std::vector<std::string> out;
  for (int i = 0; i < r.size(); ++i) out.push_back(take(xmlNodeGetContent(r.node(i))));
  return out;
}

std::string HtmlProbe::text(const std::string& xpath) const {
  const auto all = texts(xpath);
  return all.empty() ? std::string() : all.front();
}

std::vector<std::string> HtmlProbe::attrs(const std::string& xpath, const std::string& name) const {
  XPathResult r;
  run(r, doc_, xpath);
  std::vector<std::string> out;
  // xmlGetProp gives null for a node without the attribute and take turns that into "", so entry i
  // still belongs to selected node i.
  for (int i = 0; i < r.size(); ++i)
    out.push_back(take(xmlGetProp(r.node(i), reinterpret_cast<const xmlChar*>(name.c_str()))));
  return out;
}

std::string HtmlProbe::attr(const std::string& xpath, const std::string& name) const {
  const auto all = attrs(xpath, name);
  return all.empty() ? std::string() : all.front();
}

std::string_view answer_body(std::string_view answer) {
  const auto at = answer.find("\r\n\r\n");
  // For "A: b\r\n\r\nhi" the separator is found at 4 and the body starts at 8.
  return at == std::string_view::npos ? answer : answer.substr(at + 4);
}
