// The home page rendered in-process from a full home model (24 shelves of 40 cards):
// time per page and the page's size. The goal is under 2 ms per page.
#include <benchmark/benchmark.h>

#include "tests/web/home_fixture.h"
#include "web/ui/home_page.h"

using namespace quor::web;

namespace {

void HomePageRender(benchmark::State& state) {
  HomeFixtureOptions options;
  options.shelves = 24;
  options.cards = 40;
  options.featured = 20;
  options.continues = 8;
  const std::string text = make_home_model(options);
  const auto model = quor::json::Doc::parse(text);
  std::size_t bytes = 0;
  for (auto _ : state) {
    sbuf sb;
    quor_home_page(sb, model->root());
    bytes = sb.len;
    benchmark::DoNotOptimize(sb.data());
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.counters["model_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(HomePageRender)->Unit(benchmark::kMillisecond);

// Parsing the model is part of every request too.
void HomeModelParse(benchmark::State& state) {
  HomeFixtureOptions options;
  options.shelves = 24;
  options.cards = 40;
  const std::string text = make_home_model(options);
  for (auto _ : state) benchmark::DoNotOptimize(quor::json::Doc::parse(text));
}
BENCHMARK(HomeModelParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
