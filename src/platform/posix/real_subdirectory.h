#pragma once

namespace mp3tohtml {

// The directory `name` in the directory open on `parent`, read-only, when it is a real directory:
// a symlink is never followed, so what is reached this way from a directory stays below it.
// -1 with errno set otherwise.
int openRealSubdirectory(int parent, const char* name);

}  // namespace mp3tohtml
