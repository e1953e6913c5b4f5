#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// --version of `program`, in the GNU form: name and version, copyright, licence, no warranty.
std::string versionText(std::string_view program);

}  // namespace mp3tohtml
