/*
 * Decides for each named subdirectory whether it gets a page, is left alone or has failed, reading
 * the file system but writing nothing. Each one is listed first, then the files standing at its
 * page's and playlist's names are judged by their last bytes. The outcome, with a report where
 * there is no page to write, is returned as data.
 */
#include "generator/subdirectory_plan.h"

#include <array>
#include <cstdint>
#include <optional>

#include "generator/playlist_writer.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

constexpr std::size_t kLongestEnding = 32;
// judgeOwnership() reads an ending into a buffer of this size, so a longer one would overrun it.
static_assert(kPageRecognitionEnding.size() <= kLongestEnding && kPlaylistRecognitionEnding.size() <= kLongestEnding);

std::string leftAloneReport(const std::string& path) {
  return "left alone: " + path + " (not written by mp3tohtml; --force replaces it)";
}

Subdirectory plan(FileSystem& files, std::string_view parent, std::string_view name, unsigned depth,
                  const PlanSettings& settings) {
  Subdirectory sub;
  sub.name = name;
  sub.directory = childPath(parent, name);

  ListResult listed = files.listFiles(sub.directory);
  // A directory at depth 32 still gets its page, but its subdirectories are not even listed.
  if (listed.error.empty() && depth < kMaxDepth) {
    ListResult below = files.listDirectories(sub.directory);
    // Failing to list either kind fails the whole subdirectory through the one branch below.
    if (!below.error.empty()) listed.error = std::move(below.error);
    sub.subdirectories = std::move(below.names);
  }
  if (!listed.error.empty()) {
    sub.fate = Subdirectory::Fate::failed;
    sub.report = std::move(listed.error);
    sub.subdirectories.clear();
    return sub;
  }

  const std::string page = joinPath(sub.directory, settings.outputName);
  if (!settings.force) {
    std::optional<std::string> foreign;
    if (judgeOwnership(files, page, kPageRecognitionEnding) == Ownership::foreign) {
      foreign = page;
    } else if (settings.playlist) {
      // Judged only when the page is not foreign, so the report names one file, the page first.
      const std::string playlist = joinPath(sub.directory, kPlaylistName);
      if (judgeOwnership(files, playlist, kPlaylistRecognitionEnding) == Ownership::foreign) foreign = playlist;
    }
    if (foreign) {
      sub.fate = Subdirectory::Fate::leftAlone;
      // Its own page stays and is linked; a foreign playlist alone leaves no page to link.
      sub.linked = files.entryExists(page);
      sub.report = leftAloneReport(*foreign);
      // Emptied so that nothing below a directory left alone is taken up from this plan.
      sub.subdirectories.clear();
      return sub;
    }
  }
  sub.files = std::move(listed.names);
  sub.linked = true;
  return sub;
}

}  // namespace

Ownership judgeOwnership(FileSystem& files, const std::string& path, std::string_view ending) {
  if (!files.entryExists(path)) return Ownership::absent;
  const std::optional<std::uint64_t> length = files.fileLength(path);
  // This also keeps the subtraction below from wrapping: a 1000-byte file is read from 980 for the
  // page's 20-byte ending, a 10-byte one not at all.
  if (!length || *length < ending.size()) return Ownership::foreign;
  std::array<std::uint8_t, kLongestEnding> tail{};
  const std::span<std::uint8_t> wanted = std::span(tail).first(ending.size());
  const std::optional<std::size_t> read = files.readAt(path, *length - ending.size(), wanted);
  // A failed or short read counts as foreign, so doubt never marks a file as ours.
  if (!read || *read != ending.size()) return Ownership::foreign;
  const std::string_view bytes(reinterpret_cast<const char*>(tail.data()), ending.size());
  return bytes == ending ? Ownership::ours : Ownership::foreign;
}

std::vector<Subdirectory> planSubdirectories(FileSystem& files, std::string_view directory, const NameList& names,
                                             unsigned depth, const PlanSettings& settings) {
  std::vector<Subdirectory> subs;
  subs.reserve(names.size());
  // One result per name, in the same order; a failure is recorded in its entry and the rest go on.
  for (std::size_t i = 0; i < names.size(); ++i) subs.push_back(plan(files, directory, names[i], depth, settings));
  return subs;
}

std::string childPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace mp3tohtml
