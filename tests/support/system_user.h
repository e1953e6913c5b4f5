#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "support/child_process.h"

namespace mp3tohtml::testing {

// A user of the system made with useradd for one test and removed with userdel after it: another
// person on the machine. Needs root; the name is the test's own, made unique by the process.
class SystemUser {
 public:
  explicit SystemUser(const std::string& role);
  ~SystemUser();
  SystemUser(const SystemUser&) = delete;
  SystemUser& operator=(const SystemUser&) = delete;

  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  // What a command is started through to run as this user, with the user's groups: setpriv.
  std::vector<std::string> launcher() const;

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace mp3tohtml::testing
