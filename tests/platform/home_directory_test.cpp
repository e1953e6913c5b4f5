#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/posix/home_directory.h"

namespace mp3tohtml {
namespace {

// A HOME that is unset, empty or relative names no directory to list: the user database's does.
TEST(HomeDirectoryTest, HomeWhenAbsoluteElseTheUserDatabasesEntry) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::string entry = user->pw_dir;
  struct Case {
    const char* home;
    std::string expected;
  };
  for (const Case& c :
       {Case{"/srv/listener", "/srv/listener"}, Case{nullptr, entry}, Case{"", entry}, Case{"music", entry}}) {
    EXPECT_EQ(userHomeDirectory(c.home), c.expected) << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
}  // namespace mp3tohtml
