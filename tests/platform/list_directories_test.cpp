/*
 * Checks what PosixFileSystem tells of a real temporary directory: which subdirectories it lists,
 * why a directory cannot be opened, and what kind of entry a name is. The listing tests go through
 * directoriesOf, which turns a failed opening into an empty list with its error, so success and
 * failure are both read from one ListResult. The entry kind test asks the opened directory itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/posix/posix_file_system.h"
#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

std::vector<std::string> names(const NameList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i]);
  return out;
}

// The real subdirectories of the directory at path, or why it cannot be opened.
ListResult directoriesOf(PosixFileSystem& files, const std::string& path) {
  DirectoryOpening opened = files.openDirectory(path);
  if (!opened.directory) return ListResult{{}, std::move(opened.error)};
  return opened.directory->listDirectories();
}

TEST(ListDirectoriesTest, RealVisibleDirectoriesInListOrder) {
  TempDir dir;
  for (const char* d : {"beta", "Alpha", "gamma", ".hidden", "_partial"}) dir.mkdir(d);
  dir.write("file.mp3", "1");
  // A relative target is resolved from the directory that holds the link, so this one leads to the
  // real beta and is still left out of the list.
  std::filesystem::create_directory_symlink("beta", dir.file("link to beta"));
  std::filesystem::create_directory_symlink("missing", dir.file("broken"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);

  PosixFileSystem files;
  const ListResult listed = directoriesOf(files, dir.path());
  EXPECT_EQ(listed.error, "");
  // This is not byte order, which would put Alpha (0x41) before _partial (0x5F). The underscore
  // comes first because the letters count as lower case: 0x5F is below 0x61.
  EXPECT_EQ(names(listed.names), (std::vector<std::string>{"_partial", "Alpha", "beta", "gamma"}));
}

TEST(ListDirectoriesTest, AMissingDirectoryGivesItsReason) {
  TempDir dir;
  PosixFileSystem files;
  const ListResult listed = directoriesOf(files, dir.file("gone"));
  EXPECT_EQ(listed.error, dir.file("gone") + ": No such file or directory");
  EXPECT_TRUE(listed.names.empty());
}

TEST(EntryKindTest, TellsADirectoryFromAnythingElseWithoutFollowingLinks) {
  TempDir dir;
  dir.write("file", "1");
  dir.mkdir("directory");
  std::filesystem::create_symlink("missing", dir.file("broken"));
  std::filesystem::create_directory_symlink("directory", dir.file("linked"));
  PosixFileSystem files;
  const DirectoryOpening opened = files.openDirectory(dir.path());
  // A name below a regular file, such as file/below, counts as absent just like a name that is
  // missing.
  const std::pair<const char*, EntryKind> cases[] = {
      {"file", EntryKind::other},   {"directory", EntryKind::directory}, {"broken", EntryKind::other},
      {"linked", EntryKind::other}, {"absent", EntryKind::absent},       {"file/below", EntryKind::absent},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(opened.directory->entryKind(name), kind) << name;
}

}  // namespace
}  // namespace mp3tohtml
