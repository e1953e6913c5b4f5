#include "options/version_text.h"

// MP3TOHTML_VERSION, MP3TOHTML_COPYRIGHT and MP3TOHTML_LICENSE (SPDX) come from the build, which
// has them from the project's version and LICENSE.

namespace mp3tohtml {

std::string versionText(std::string_view program) {
  std::string text(program);
  text += " " MP3TOHTML_VERSION "\n";
  text += "Copyright (C) " MP3TOHTML_COPYRIGHT "\n";
  text += "License " MP3TOHTML_LICENSE " <https://spdx.org/licenses/" MP3TOHTML_LICENSE ".html>.\n";
  text += "This is free software: you are free to change and redistribute it.\n";
  text += "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

std::string_view programVersion() { return MP3TOHTML_VERSION; }

}  // namespace mp3tohtml
