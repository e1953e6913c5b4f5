/*
 * Checks the text of the address box for one file under several link settings. Each case writes
 * its file into a temporary directory, lists that directory, sets the two advanced link options
 * and shows the entry through showFileDetails(), then compares addressBoxText() with the expected
 * address. The shown name comes from the listing, so it has passed through the real file system
 * first.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/details_panel.h"
#include "metadata/mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

struct AddressCase {
  const char* name;
  std::string file;
  bool standard;
  std::string prefix;
  std::string address;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class DetailsAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(DetailsAddressTest, ShowsTheAddressThePageLinksTo) {
  testing::TempDir dir;
  dir.write(GetParam().file, "x");
  PosixFileSystem files;
  HeaderReadings header;
  AppState state;
  state.directory = dir.path();
  state.listing.entries = listFilesIn(files, dir.path()).names;
  // The call below shows index 0, so the list must hold exactly the file just written.
  ASSERT_EQ(state.listing.entries.size(), 1U);
  PageOptions options;
  options.skipPartial = false;  // else a name with "&" shows "Name Error"
  options.advanced.standardLinks = GetParam().standard;
  options.advanced.linkPrefix = GetParam().prefix;
  DetailsPanel panel;
  showFileDetails(state, panel, options, header, files, 0);
  EXPECT_EQ(addressBoxText(panel), GetParam().address);
}

// The classic form turns a space into "+" and "-" into "%2D"; the standard form gives "%20" and
// keeps "-". A prefix starting with "//" would be read by a browser as a host name, so the address
// expected there starts at plain "/".
INSTANTIATE_TEST_SUITE_P(Cases, DetailsAddressTest,
                         ::testing::Values(
                             // The classic panel keeps "&" as it is, unlike the page's links.
                             AddressCase{"Classic", "Tom & Jerry-Live.mp3", false, "/", "/Tom+&+Jerry%2DLive.mp3"},
                             AddressCase{"ClassicBelowAPrefixAsThePageLinks", "Tom & Jerry-Live.mp3", false, "/music/",
                                         "/music/Tom+%26+Jerry%2DLive.mp3"},
                             AddressCase{"Standard", "Tom & Jerry-Live.mp3", true, "/", "/Tom%20%26%20Jerry-Live.mp3"},
                             AddressCase{"StandardBelowAnEncodedPrefix", "Tom & Jerry-Live.mp3", true,
                                         "/my music/caf\xC3\xA9/", "/my%20music/caf%C3%A9/Tom%20%26%20Jerry-Live.mp3"},
                             AddressCase{"NonLatin", "\xE6\x97\xA5\xE6\x9C\xAC #1?.mp3", true, "/music/",
                                         "/music/%E6%97%A5%E6%9C%AC%20%231%3F.mp3"},
                             AddressCase{"PrefixThatNoPageCouldUse", "a b.mp3", true, "//evil.example/",
                                         "/a%20b.mp3"}));

}  // namespace
}  // namespace mp3tohtml
