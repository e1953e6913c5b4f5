#include <gtest/gtest.h>

#include <string>

#include "generation_harness.h"

namespace mp3tohtml {
namespace {

using namespace runtest;

// The fixture listed for a run with standard links below `prefix`.
struct PrefixRun {
  explicit PrefixRun(const char* prefix) {
    makeFixture(dir);
    h.list(dir.path());
    h.options.advanced.standardLinks = true;
    h.options.advanced.linkPrefix = prefix;
  }
  testing::TempDir dir;
  PosixFileSystem fs;
  Harness h{fs};
};

// The windows hand the run whatever was typed; a prefix no page can use ends the run before the
// page is opened, as a failure to open it would.
TEST(LinkPrefixRunTest, PrefixNoPageCanUseEndsTheRunBeforeThePageIsOpened) {
  for (const char* prefix : {"music/", "/music", "", "//evil.example/", "/a//b/"}) {
    PrefixRun run(prefix);
    Harness& h = run.h;
    const GenerationResult result = h.run();
    EXPECT_FALSE(result.written) << prefix;
    EXPECT_EQ(result.error, R"(link prefix must start and end with "/", without "//")") << prefix;
    EXPECT_EQ(h.messages.reasons.size(), 1U) << prefix;
    EXPECT_EQ(h.page.opens, 0) << prefix;
    EXPECT_EQ(h.page.commits, 0) << prefix;
    EXPECT_TRUE(h.shell.files.empty()) << prefix;
    EXPECT_FALSE(h.state.busy) << prefix;
    EXPECT_EQ(h.state.indexCount, 1u) << prefix;
  }
}

// Every address of a page starts with the prefix, encoded by the page's rule, also for the
// window's run with the page in memory.
TEST(LinkPrefixRunTest, RowsLinkBelowTheEncodedPrefix) {
  PrefixRun run("/my music/caf\xC3\xA9/");
  Harness& h = run.h;
  ASSERT_TRUE(h.run().written);
  ASSERT_TRUE(h.page.committed);
  const std::string& page = *h.page.committed;
  EXPECT_NE(page.find("HREF=\"/my%20music/caf%C3%A9/Caf%C3%A9%20Blues.mp3\">Caf\xE9 Blues.mp3</A>"), std::string::npos);
  EXPECT_NE(page.find("<font color=red>@</font><a class=\"three\" HREF=\"/my%20music/caf%C3%A9/notes.htm\">"),
            std::string::npos);
  EXPECT_NE(page.find("HREF=\"/my%20music/caf%C3%A9/Odd%20Rate.MP3\">"), std::string::npos);
  EXPECT_EQ(page.find("HREF=\"/Caf"), std::string::npos);
}

}  // namespace
}  // namespace mp3tohtml
