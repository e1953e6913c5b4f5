/*
 * Makes a system account with useradd, reads its ids back from the user database and removes it
 * with userdel on destruction. Both tools go through one retrying runner, and launcher() turns the
 * ids into a command prefix that ends in "--", ready for the command to follow.
 */
#include "support/system_user.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <pwd.h>
#include <unistd.h>

namespace mp3tohtml::testing {

namespace {

// useradd and userdel of other tests at the same time lock the same files: tried again a while.
void runUserTool(const std::vector<std::string>& argv) {
  ChildResult last;
  // Fifty tries with 100 ms after each make about five seconds of waiting before the last error
  // output is thrown.
  for (int attempt = 0; attempt < 50; ++attempt) {
    ChildSetup setup;
    setup.environment = baseEnvironment();
    last = runChild(argv, setup);
    if (last.exitCode == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error(argv[0] + " failed: " + last.err);
}

}  // namespace

SystemUser::SystemUser(const std::string& role) : name_("m3h" + role + std::to_string(::getpid())) {
  if (name_.size() > 32) throw std::runtime_error("a user name too long: " + name_);
  if (::getpwnam(name_.c_str())) runUserTool({"/usr/sbin/userdel", name_});  // a killed run's, of the same pid
  runUserTool({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
               "--shell", "/usr/sbin/nologin", name_});
  const passwd* entry = ::getpwnam(name_.c_str());
  if (!entry) throw std::runtime_error("no such user after useradd: " + name_);
  uid_ = entry->pw_uid;
  gid_ = entry->pw_gid;
}

SystemUser::~SystemUser() {
  // An exception leaving a destructor would end the whole test program, so a failed removal is
  // swallowed.
  try {
    runUserTool({"/usr/sbin/userdel", name_});
  } catch (...) {
  }
}

std::vector<std::string> SystemUser::launcher() const {
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_), "--init-groups",
          "--"};
}

}  // namespace mp3tohtml::testing
