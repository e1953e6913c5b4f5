/*
 * Warns on the stream when the effective user id is 0, so a set-user-ID root program warns too.
 */
#include "platform/posix/root_notice.h"

#include <unistd.h>

namespace mp3tohtml {

void noticeRootRun(std::string_view program, std::FILE* stream) {
  if (::geteuid() != 0) return;
  std::fprintf(stream, "%.*s: running as root: the pages will show the names and tags of files only root may read\n",
               static_cast<int>(program.size()), program.data());
}

}  // namespace mp3tohtml
