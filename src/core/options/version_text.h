#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// --version of `program`, in the GNU form: name and version, copyright, licence, no warranty.
std::string versionText(std::string_view program);

// This build's version, as "1.1.0".
std::string_view programVersion();

}  // namespace mp3tohtml
