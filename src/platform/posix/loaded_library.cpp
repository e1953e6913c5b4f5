/*
 * Asks the dynamic loader for its loaded objects, stops at the first whose file name matches, then
 * resolves that path and stats it to build the identity text.
 */
#include "platform/posix/loaded_library.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include <link.h>
#include <sys/stat.h>

namespace mp3tohtml {

namespace {

struct Search {
  std::string_view prefix;
  std::string path;
};

int visit(struct dl_phdr_info* info, size_t, void* data) {
  auto& search = *static_cast<Search*>(data);
  const std::string_view path = info->dlpi_name == nullptr ? "" : info->dlpi_name;
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Zero lets dl_iterate_phdr go on to the next object; the 1 below ends the walk, so the first
  // match wins.
  if (!name.starts_with(search.prefix)) return 0;
  search.path = path;
  return 1;
}

}  // namespace

std::string loadedLibraryIdentity(std::string_view prefix) {
  Search search{prefix, {}};
  ::dl_iterate_phdr(visit, &search);
  if (search.path.empty()) return {};
  // The loader's name is the soname's link; the file it leads to is the library's own.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(search.path.c_str(), nullptr), &std::free);
  const std::string file = real ? real.get() : search.path;
  struct stat status {};
  // Without a size and mtime the whole path stands alone as the identity, still not empty.
  if (::stat(file.c_str(), &status) != 0) return file;
  const std::size_t slash = file.rfind('/');
  // /usr/lib/libtag.so.1.2 of 900 bytes, mtime 5 s and 7 ns, gives "libtag.so.1.2 900 5.7".
  return file.substr(slash == std::string::npos ? 0 : slash + 1) + " " + std::to_string(status.st_size) + " " +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace mp3tohtml
