#pragma once

#include <optional>
#include <string>

namespace mp3tohtml {

// Why a run must not trust the path of its top directory, as the whole message naming the path:
// a component of it is a symbolic link, or a directory above it may be written by others than
// its owner and root (a sticky one excepted: there only an entry's owner may replace it), so that
// someone could put another tree in its place. Nothing when every component is a real directory
// that only its owner and root may change. Each component is opened without following a link.
std::optional<std::string> untrustedTopDirectory(const std::string& path);

}  // namespace mp3tohtml
