#pragma once

#include <string>
#include <string_view>

namespace mp3tohtml {

// "path: " and the system's text for error, as the messages show it. Safe on any thread.
std::string errorText(std::string_view path, int error);

// The system's text for error alone.
std::string systemMessage(int error);

}  // namespace mp3tohtml
