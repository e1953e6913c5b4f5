#pragma once

#include <optional>
#include <string>

#include "ports/file_system.h"

namespace mp3tohtml {

// The top directory's path checked for --strict-path. The run opens the directory again by its
// path, and someone may have put another in its place in between: it holds on to the identity.
struct CheckedTopDirectory {
  // Why a run must not trust the path, as the whole message naming the path: a component of it is
  // a symbolic link, or a directory above it may be written by others than its owner and root (a
  // sticky one excepted: there only an entry's owner may replace it), so that someone could put
  // another tree in its place. Nothing when every component is a real directory that only its
  // owner and root may change. Each component is opened without following a link.
  std::optional<std::string> refusal;
  DirectoryIdentity identity;  // of the directory checked, when there is no refusal
  std::string replaced;        // the message for another directory found at the path later
};
CheckedTopDirectory checkTopDirectory(const std::string& path);

}  // namespace mp3tohtml
