/*
 * Checks how settings are looked up, parsed and limited, and how directories and file reads
 * behave. The fixture empties the settings table before each of its tests and marks it loaded, so
 * entries come from the files a test writes and loads itself, not from a quor.conf on the machine.
 * Tests that depend on variables set them through ScopedEnv.
 */
#include "api/core/config.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "api/core/files.h"
#include "tests/support/scoped_env.h"

namespace quor::api {

namespace fs = std::filesystem;

namespace {

// A temporary directory that the test works in; settings files are written there.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("quor-config-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    cfg_reset();  // the tests feed the table file by file
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write_conf(const std::string& name, const std::string& text) {
    const auto path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // a caller loads it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(ConfigTest, EnvironmentWinsUnlessEmpty) {
  cfg_load_file(write_conf("quor.conf", "QUOR_TIMEOUT=45\n"));
  ScopedEnv env;
  env.set("QUOR_TIMEOUT", "");
  EXPECT_EQ(quor_config_int("QUOR_TIMEOUT", 20), 45);
  // A non-empty variable beats the 45 in the table, and parsing stops at the "s".
  env.set("QUOR_TIMEOUT", "30s");
  EXPECT_EQ(quor_config_int("QUOR_TIMEOUT", 20), 30);
}

// A result of 20 means the text was rejected, so no accepted case uses that number. The smallest
// int is written as a subtraction because 2147483648 does not fit an int before the minus is
// applied.
TEST_F(ConfigTest, IntParsing) {
  const struct {
    const char* text;
    int want;
  } cases[] = {
      {"x", 20},
      {"99999999999", 20},
      {"  -7", -7},
      {"+12abc", 12},
      {"0", 0},
      {"-", 20},
      {"2147483647", 2147483647},
      {"2147483648", 20},
      {"-2147483648", -2147483647 - 1},
  };
  ScopedEnv env;
  for (const auto& c : cases) {
    env.set("QUOR_N", c.text);
    EXPECT_EQ(quor_config_int("QUOR_N", 20), c.want) << c.text;
  }
  env.unset("QUOR_N");
  EXPECT_EQ(quor_config_int("QUOR_N", 20), 20);
}

// A # starts a comment only in the first column, so the indented one becomes part of a key. The
// second QUOR_TIMEOUT loses to the first, and EMPTY= reads as unset.
TEST_F(ConfigTest, FileSyntax) {
  cfg_load_file(write_conf("quor.conf",
                           "  QUOR_TIMEOUT =  45  \n"
                           "# comment=1\n"
                           "  #notcomment=2\n"
                           "=skipped\n"
                           "noequals\n"
                           "EMPTY=\n"
                           "HASH=a#b\r\n"
                           "QUOTED=\"q\"\n"
                           "QUOR_TIMEOUT=99\n"));
  EXPECT_EQ(quor_config("QUOR_TIMEOUT", "d"), "45");
  EXPECT_EQ(quor_config("#notcomment", "d"), "2");
  EXPECT_EQ(quor_config("EMPTY", "d"), "d");
  EXPECT_EQ(quor_config("HASH", "d"), "a#b");
  EXPECT_EQ(quor_config("QUOTED", "d"), "\"q\"");
  EXPECT_EQ(quor_config("noequals", "d"), "d");
  EXPECT_EQ(quor_config("quor_timeout"), std::nullopt) << "keys are case-sensitive";
}

TEST_F(ConfigTest, FirstDefinitionWinsAcrossFiles) {
  // Same order as in cfg_load_all: the executable's file first, then the working directory's.
  cfg_load_file(write_conf("exe.conf", "K=exe-first\nK=exe-second\n"));
  cfg_load_file(write_conf("cwd.conf", "K=cwd\nOTHER=cwd\n"));
  EXPECT_EQ(quor_config("K", ""), "exe-first");
  EXPECT_EQ(quor_config("OTHER", ""), "cwd");
}

TEST_F(ConfigTest, TableLimits) {
  std::string text;
  // KEY0 to KEY95 fill the 96 places, so KEY96 is one too many.
  for (int i = 0; i < 97; ++i) text += "KEY" + std::to_string(i) + "=v\n";
  text += std::string(97, 'L') + "=long\n";
  text += std::string(96, 'M') + "=ok\n";
  cfg_load_file(write_conf("quor.conf", text));
  EXPECT_EQ(cfg_size(), 96u);
  EXPECT_EQ(quor_config("KEY95", ""), "v");
  EXPECT_EQ(quor_config("KEY96", "none"), "none");
  EXPECT_EQ(quor_config(std::string(96, 'M'), "none"), "none") << "table already full";
}

TEST_F(ConfigTest, LongKeyIsSkippedAndLongLinesSplit) {
  // A key of 97 characters is one over the limit and 96 just meets it; the table has room here, so
  // length alone decides.
  std::string text = std::string(97, 'L') + "=long\n" + std::string(96, 'M') + "=ok\n";
  // A 3000-byte line is read in pieces; its tail becomes a line of its own.
  text += "BIG=" + std::string(2043, 'x') + "TAIL=yes\n";
  // "BIG=" and its 2043 characters make 2047 bytes, exactly one fgets piece, so TAIL=yes starts
  // the next piece and parses as a setting.
  cfg_load_file(write_conf("quor.conf", text));
  EXPECT_EQ(quor_config(std::string(97, 'L'), "none"), "none");
  EXPECT_EQ(quor_config(std::string(96, 'M'), "none"), "ok");
  EXPECT_EQ(quor_config("BIG", "").size(), 2043u);
  EXPECT_EQ(quor_config("TAIL", ""), "yes");
}

TEST_F(ConfigTest, DirectoriesComeFromSettingsAndAreCreated) {
  ScopedEnv env;
  env.set("QUOR_DATA_DIR", (dir_ / "d/a/t/a").string()).set("QUOR_CACHE_DIR", (dir_ / "c\\x/y").string());
  EXPECT_EQ(quor_data_dir(), (dir_ / "d/a/t/a").string());
  EXPECT_TRUE(quor_isdir(quor_data_dir()));
  EXPECT_TRUE(quor_isdir(quor_cache_dir()));
  EXPECT_TRUE(quor_isdir((dir_ / "c").string())) << "a backslash separates components too";
}

TEST(ConfigDefaults, FollowXdgThenHomeThenTmp) {
  ScopedEnv env;
  env.set("XDG_DATA_HOME", "/x/data").set("XDG_CACHE_HOME", "/x/cache");
  EXPECT_EQ(quor_default_data_dir(), "/x/data/dravel-quor/data");
  EXPECT_EQ(quor_default_cache_dir(), "/x/cache/dravel-quor");
  env.unset("XDG_DATA_HOME").unset("XDG_CACHE_HOME").set("HOME", "/home/u");
  EXPECT_EQ(quor_default_data_dir(), "/home/u/.local/share/dravel-quor/data");
  EXPECT_EQ(quor_default_cache_dir(), "/home/u/.cache/dravel-quor");
  // With HOME gone too, the user id in the /tmp path keeps users apart.
  env.unset("HOME");
  const std::string root = "/tmp/dravel-quor-" + std::to_string(::getuid());
  EXPECT_EQ(quor_default_data_dir(), root + "/data");
  EXPECT_EQ(quor_default_cache_dir(), root + "/cache");
}

TEST(Files, ReadFile) {
  const auto path = fs::temp_directory_path() / ("quor-read-" + std::to_string(::getpid()));
  // The explicit length keeps the bytes from the zero on, which a plain C string would lose.
  std::ofstream(path, std::ios::binary) << std::string("a\0b", 3);
  EXPECT_EQ(quor_read_file(path.string()), std::string("a\0b", 3));
  fs::remove(path);
  EXPECT_EQ(quor_read_file(path.string()), std::nullopt);
  EXPECT_EQ(quor_read_file("/"), std::nullopt) << "a directory has no contents";
  EXPECT_FALSE(quor_isdir(""));
}

}  // namespace quor::api
