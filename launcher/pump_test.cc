/*
 * Checks line splitting and priority tagging from tables, without a thread, then runs the pump
 * over real pipes. The pump tests print to a temporary file and cover two ways for a pump to end:
 * end of file on the pipe, and destruction while a writer still holds it open.
 */
#include "launcher/pump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// Gives each chunk its own feed() call, so a row can put a read boundary inside a line.
std::vector<std::string> split(const std::vector<std::string>& chunks) {
  std::vector<std::string> lines;
  LineSplitter s([&](std::string_view l) { lines.emplace_back(l); });
  for (const auto& c : chunks) s.feed(c);
  s.finish();
  return lines;
}

// A daemon's own priority wins over its stream's; outside the journal none is shown.
TEST(DaemonLogLine, CarriesThePriorityIntoTheJournalOnly) {
  struct row {
    std::string_view line;
    char priority;
    const char* journal;
    const char* plain;
  };
  // "<9>" stays in the text because 9 is above 7, and "<4" because a priority takes three bytes.
  const row rows[] = {
      {"listening", '6', "<6>[api] listening\n", "[api] listening\n"},
      {"cannot listen", '3', "<3>[api] cannot listen\n", "[api] cannot listen\n"},
      {"<4>slow upstream", '6', "<4>[api] slow upstream\n", "[api] slow upstream\n"},
      {"<3>route ended", '3', "<3>[api] route ended\n", "[api] route ended\n"},
      {"<9>not a priority", '6', "<6>[api] <9>not a priority\n", "[api] <9>not a priority\n"},
      {"<4", '3', "<3>[api] <4\n", "[api] <4\n"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(daemon_log_line("api", r.line, r.priority, true), r.journal) << r.line;
    EXPECT_EQ(daemon_log_line("api", r.line, r.priority, false), r.plain) << r.line;
  }
}

TEST(LineSplitter, FollowsTheDaemonOutputRules) {
  struct row {
    const char* what;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  // Built from the limit itself: with "yz" added, the full line goes out first and "yz" follows;
  // with only a line feed added, no empty second line may appear.
  const std::string full(PUMP_LINE_MAX, 'x');
  const row rows[] = {
      {"plain lines", {"one\ntwo\n"}, {"one", "two"}},
      {"carriage returns dropped", {"crlf\r\nmid\rdle\n"}, {"crlf", "middle"}},
      {"empty lines skipped", {"\n\r\n\na\n\n"}, {"a"}},
      {"line split across reads", {"hal", "f\nrest"}, {"half", "rest"}},
      {"partial line at the end", {"tail"}, {"tail"}},
      {"long line cut at 4095 bytes", {full + "yz\n"}, {full, "yz"}},
      {"exactly 4095 bytes then newline", {full + "\n"}, {full}},
  };
  for (const auto& r : rows) EXPECT_EQ(split(r.chunks), r.lines) << r.what;
}

TEST(OutputPump, PrefixesEveryLineAndEndsWithThePipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), &std::fclose);
  {
    OutputPump pump("api", UniqueFd(fds[0]), out.get());
    const std::string text = "hello\r\n\nworld";
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    // The write end is closed by now, so the pump meets end of file, and "world", which has no
    // line feed, is printed through finish().
    EXPECT_TRUE(pump.wait_done(std::chrono::seconds(5)));
  }
  std::rewind(out.get());
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, out.get());
  EXPECT_EQ(std::string(buf, n), "[api] hello\n[api] world\n");
}

TEST(OutputPump, CanBeAbandonedWhileThePipeIsStillOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  UniqueFd writer(fds[1]);
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), &std::fclose);
  auto pump = std::make_unique<OutputPump>("web", UniqueFd(fds[0]), out.get());
  // Nothing is written and the writer stays open, so the pump is still in poll when the 50 ms run
  // out.
  EXPECT_FALSE(pump->wait_done(std::chrono::milliseconds(50)));
  pump.reset();  // must return although the writer is still open
}

}  // namespace
