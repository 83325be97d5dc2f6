/*
 * Decides which web addresses may leave the game and shows how an accepted one reaches the system.
 * Each address passes a check before anything is opened: it must be https in any letter case, name
 * a host, and hold no blanks or line breaks. A recording opener stands in for the system in the
 * first two tests; the last one starts a real program, which writes down the arguments it was
 * given.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/ui/open_address.hpp"

using namespace plat;

namespace {

TEST(OpenAddress, OnlyHttpsAddressesAreOpened) {
  struct Case {
    const char* address;
    bool opens;
  };
  const Case cases[] = {
      {"https://play.example.com/store/apps/details?id=game", true},
      {"HTTPS://Example.com/", true},  // the scheme is not case-sensitive
      {"https://example.com/a;b$(c)&d|e", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {"data:text/html,<script>x</script>", false},
      {"http://example.com/", false},
      {"market://details?id=game", false},
      {"https:", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {" https://example.com/", false},
      {"https://example.com/\nforged log line", false},
      {"https://exa mple.com/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // A new recorder for each address makes the count exactly one or zero, whatever came before.
    RecordingAddressOpener rec;
    Log::get().clear();
    EXPECT_EQ(rec.open(c.address), c.opens);
    EXPECT_EQ(rec.opened.size(), c.opens ? 1u : 0u);
    if (!c.opens) {
      EXPECT_TRUE(Log::get().contains("open address refused"));
    }
  }
  // This address is well formed but 3010 characters long, so it is refused for its length.
  EXPECT_FALSE(AddressOpener::acceptable(std::string(3000, 'a').insert(0, "https://x/")));
  // A refused address cannot forge a line of its own in the log.
  Log::get().clear();
  RecordingAddressOpener rec;
  rec.open("file://x\nFAKE");
  for (const auto& line : Log::get().lines()) EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(OpenAddress, TheGameOpensThroughTheEnginesOpener) {
  Engine e;
  Log::get().clear();
  // Before an opener is provided the call fails and logs why; the same kind of address succeeds
  // once one is there.
  EXPECT_FALSE(open_address(e, "https://example.com/"));
  EXPECT_TRUE(Log::get().contains("no opener"));
  RecordingAddressOpener rec;
  e.provide<AddressOpener>(&rec);
  EXPECT_TRUE(open_address(e, "https://example.com/rate"));
  EXPECT_FALSE(open_address(e, "file:///home"));
  EXPECT_EQ(rec.opened, (std::vector<std::string>{"https://example.com/rate"}));
}

TEST(OpenAddress, TheSystemOpenerPassesTheAddressAsOneArgumentWithNoShell) {
  namespace fs = std::filesystem;
  // The process id keeps runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("slipangle_open_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "args.txt", tool = dir / "fake-open";
  {
    // The inner scope closes the stream before the script is run, so its text is fully written and
    // the file is no longer open for writing, which Linux would refuse to execute.
    std::ofstream s(tool);
    // The script writes its argument count and first argument to a temporary name, then renames
    // it. The waiting loop therefore sees the result file only when it is complete.
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \"" << out.string()
      << ".tmp\" \"" << out.string() << "\"\n";
  }
  fs::permissions(tool, fs::perms::owner_all);
  // A shell would run the command inside and create "pwned". ${IFS} takes the place of a space,
  // which the address check would refuse.
  const std::string address = "https://example.com/x?a=1&b=$(touch${IFS}" + (dir / "pwned").string() + ");c|d`true`";
  SystemAddressOpener opener(tool.string());
  ASSERT_TRUE(opener.open(address));
  // The opener does not wait for the tool: give it as long as a busy machine takes to start a shell.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(out));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The leading 1 is the argument count: the address arrived whole and unchanged, with nothing
  // split off.
  EXPECT_EQ(text.str(), "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  SystemAddressOpener missing((dir / "no-such-program").string());
  Log::get().clear();
  // A program that cannot be started is reported to the caller, even though the opener does not
  // wait for a started one to finish.
  EXPECT_FALSE(missing.open("https://example.com/"));
  EXPECT_TRUE(Log::get().contains("cannot start"));
  fs::remove_all(dir);
}

}  // namespace
