#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "listing/name_list.h"
#include "metadata/audio_facts.h"

namespace mp3tohtml {

// Every path the program makes of a directory and a name: the directory, "/" unless it ends with
// one already (as a directory chosen in the dialog does), the name.
std::string joinPath(std::string_view directory, std::string_view name);

struct ListResult {
  NameList names;
  std::string error;  // empty on success, else path and system message
};

// One state of a file's content as the system tells it: another file, or the same file written
// again, has another stamp, even with its size and mtime put back (its ctime moved).
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t fileSystem = 0;  // statfs's f_fsid: disks that take turns at one device number differ
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;  // since 1970
  std::int64_t ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// What the row builder needs of one file, gathered with one open.
struct FileFacts {
  std::optional<std::uint64_t> length;  // absent when the file vanished or may not be followed
  std::int64_t modified = 0;            // seconds since 1970 UTC, from the stat that gave the length
  bool opened = false;                  // a regular file that open accepted (or would: see FactsWanted::stamp)
  std::array<std::uint8_t, 4> head{};   // first bytes, zeros past headCount
  std::size_t headCount = 0;
  std::array<std::uint8_t, 128> tail{};  // the bytes from length-128 on, when length >= 128
  std::size_t tailCount = 0;
  std::optional<AudioFacts> audio{};  // when wanted and the stream could be read
  std::optional<FileStamp> stamp{};   // when wanted (see FactsWanted::stamp)
  std::int64_t stampedAtNs = 0;       // the system's clock when the stamp was taken, ns since 1970
};

// Which names the full decoder is wanted for: those isMp3Name() takes (the classic page's rule),
// or those ending in ".mp3" in any case.
enum class AudioNames { classic, mp3Extension };

struct FactsWanted {
  bool head = false;
  bool tail = false;
  bool audio = false;  // the stream read by a full decoder, through the same descriptor
  AudioNames audioNames = AudioNames::classic;
  // The file's stamp. With nothing else wanted the file is not opened: the stamp is the measured
  // file's, and `opened` tells whether open would take it.
  bool stamp = false;
};

// The system ran out of descriptors or memory while reading. Every file after would read as one
// that cannot be read and a page would silently lose what it shows, so the run stops instead,
// before anything is replaced. The text is the path and the system's message.
class ReadingStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tells two openings of one directory from openings of two.
struct DirectoryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const DirectoryIdentity&) const = default;
};

class Directory;

// What stands at a name, the entry itself: a symlink is `other` whatever it names, and so is an
// entry that cannot be told from nothing (a search refused).
enum class EntryKind { absent, directory, other };

struct DirectoryOpening {
  std::unique_ptr<Directory> directory;  // none when it could not be opened
  std::string error;                     // then the path and the system's message
};

// One directory, held open: every name is looked up in it, whatever its path comes to name while
// the run goes on. Opened only when it can be both listed and entered.
// Every call throws ReadingStopped when the system is out of descriptors or memory.
class Directory {
 public:
  virtual ~Directory() = default;

  // Regular files, not hidden, in list order. A symlink counts as the file it names only when the
  // link and that file have the same owner (so a user's own links into another disk work, and a
  // link to somebody else's file publishes nothing of it).
  virtual ListResult listFiles() = 0;

  // Real subdirectories, not hidden, in list order: a symlink to a directory is not one, so a
  // walk down them never leaves the tree or comes back round.
  virtual ListResult listDirectories() = 0;

  // The subdirectory `name`, opened here without following a symlink.
  virtual DirectoryOpening openSubdirectory(std::string_view name) = 0;

  // The length of `name` by the listing's rule, then one open for the bytes wanted; the file
  // opened must be the one measured. Safe to call from several threads.
  virtual FileFacts readFacts(std::string_view name, FactsWanted wanted) = 0;

  // The same file as readFacts reads, for a file's last bytes; absent when it cannot be taken.
  virtual std::optional<std::uint64_t> fileLength(std::string_view name) = 0;
  virtual std::optional<std::size_t> readAt(std::string_view name, std::uint64_t offset,
                                            std::span<std::uint8_t> out) = 0;

  // What stands at `name`, not following a symlink.
  virtual EntryKind entryKind(std::string_view name) = 0;

  virtual DirectoryIdentity identity() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The directory at path, reached as the path says: the starting directory is the user's
  // choice, and may itself be reached through a symlink.
  virtual DirectoryOpening openDirectory(std::string_view path) = 0;

  // The path with its symlinks, "." and ".." resolved, for the name of the directory it leads
  // to; as given where there is nothing to resolve, or it cannot be.
  virtual std::string resolvedPath(std::string_view path) { return std::string(path); }
};

// The files of the directory at path, opened for this listing only: the list the window shows
// and the command line writes.
ListResult listFilesIn(FileSystem& files, std::string_view path);

}  // namespace mp3tohtml
