#include "platform/posix/loaded_library.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <taglib/taglib.h>

#include "platform/taglib/taglib_audio_reader.h"

namespace mp3tohtml {
namespace {

// The real file of a loaded library, found by its soname through the loader's own map, told as
// loadedLibraryIdentity tells it.
std::string identityOfLoaded(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return "not loaded";
  struct link_map* map = nullptr;
  const int found = ::dlinfo(handle, RTLD_DI_LINKMAP, &map);
  ::dlclose(handle);
  if (found != 0 || map == nullptr) return "not mapped";
  char real[PATH_MAX];
  if (::realpath(map->l_name, real) == nullptr) return "not there";
  struct stat status {};
  if (::stat(real, &status) != 0) return "not there";
  const std::string file = real;
  return file.substr(file.rfind('/') + 1) + " " + std::to_string(status.st_size) + " " +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

TEST(LoadedLibraryTest, ALoadedLibraryIsToldByItsRealFile) {
  // TagLib is linked into this test, as into the program; its soname is a link to the real file.
  const std::string taglib = loadedLibraryIdentity("libtag.so");
  EXPECT_EQ(taglib, identityOfLoaded("libtag.so.1"));
  EXPECT_TRUE(taglib.starts_with("libtag.so.1.")) << taglib;
  EXPECT_EQ(loadedLibraryIdentity("libc.so"), identityOfLoaded("libc.so.6"));
  EXPECT_EQ(loadedLibraryIdentity("libnothing-of-the-kind.so"), "");
}

TEST(LoadedLibraryTest, TheReaderVersionNamesTheTagLibLoaded) {
  const std::string version = TaglibAudioReader::factsVersion();
  EXPECT_NE(version.find(loadedLibraryIdentity("libtag.so")), std::string::npos) << version;
  EXPECT_TRUE(version.starts_with("taglib " + std::to_string(TAGLIB_MAJOR_VERSION) + ".")) << version;
}

}  // namespace
}  // namespace mp3tohtml
