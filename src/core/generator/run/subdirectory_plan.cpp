/*
 * Decides what a recursive run does with one subdirectory: give it a page, leave it alone, or
 * report it as failed. The subdirectory is opened through its parent, its files and subdirectories
 * are listed, and whatever stands at the page's and playlist's names is then judged by its kind
 * and its first and last bytes. Only a plan whose fate is a page carries the open directory and
 * the file names; the other fates carry a report and no subdirectories, so nothing below them is
 * visited. The level-wide variant runs the same plan for each name and keeps the directory's
 * identity instead of the open directory.
 */
#include "generator/run/subdirectory_plan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <system_error>

#include "generator/playlist_writer.h"

namespace mp3tohtml {

namespace {

constexpr std::size_t kLongestEnding = 32;
static_assert(kPageRecognitionEnding.size() <= kLongestEnding && kPlaylistRecognitionEnding.size() <= kLongestEnding);

// A classic page of a one-directory run ends as a hand-written one may: only --force tells.
std::string leftAloneReport(const std::string& path) {
  return "left alone: " + path + " (not written by mp3tohtml, or by a run without --recursive; --force replaces it)";
}

// A directory at the name is nothing a page could replace, nor a page to link: the page fails
// for the reason the starting directory's page fails for there.
std::string isADirectoryReport(const std::string& path) {
  return path + ": " + std::make_error_code(std::errc::is_a_directory).message();
}

// What every modern page of 1.0.0 began and ended with, the recognition line then being a
// recursive run's only: the fixed head up to its security policy, and the closing tag.
constexpr std::string_view kEarlierModernOpening =
    "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; ";
constexpr std::string_view kEarlierModernEnding = "</html>\r\n";
constexpr std::size_t kLongestOpening = 256;
static_assert(kEarlierModernOpening.size() <= kLongestOpening && kEarlierModernEnding.size() <= kLongestEnding);

// Whether the file's bytes at `offset` are `expected`.
template <std::size_t N>
bool holdsAt(Directory& directory, std::string_view name, std::uint64_t offset, std::string_view expected) {
  // The buffer holds N bytes, so `expected` must not be longer; the static_asserts above check
  // this for the constants.
  std::array<std::uint8_t, N> bytes{};
  const std::span<std::uint8_t> wanted = std::span(bytes).first(expected.size());
  const std::optional<std::size_t> read = directory.readAt(name, offset, wanted);
  // A failed or short read counts as a mismatch.
  if (!read || *read != expected.size()) return false;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), expected.size()) == expected;
}

// The caller passes the kind it has already looked up. A file whose length or bytes can't be read
// comes out as foreign, so doubt leads to leaving it alone.
Ownership judgeStanding(Directory& directory, std::string_view name, std::string_view ending, EntryKind kind) {
  if (kind == EntryKind::absent) return Ownership::absent;
  const std::optional<std::uint64_t> length = directory.fileLength(name);
  // This also keeps the unsigned subtraction below from wrapping: 1000 bytes with a 9-byte ending
  // are read from offset 991, but 5 bytes would give a huge offset.
  if (!length || *length < ending.size()) return Ownership::foreign;
  if (holdsAt<kLongestEnding>(directory, name, *length - ending.size(), ending)) return Ownership::ours;
  // Only pages have an earlier form to recognise; a playlist without its ending is foreign at
  // once.
  if (ending != kPageRecognitionEnding) return Ownership::foreign;
  // The length must cover opening and ending together, so that the two matches can't share bytes.
  const bool earlierModern =
      *length >= kEarlierModernOpening.size() + kEarlierModernEnding.size() &&
      holdsAt<kLongestOpening>(directory, name, 0, kEarlierModernOpening) &&
      holdsAt<kLongestEnding>(directory, name, *length - kEarlierModernEnding.size(), kEarlierModernEnding);
  return earlierModern ? Ownership::ours : Ownership::foreign;
}

}  // namespace

Ownership judgeOwnership(Directory& directory, std::string_view name, std::string_view ending) {
  return judgeStanding(directory, name, ending, directory.entryKind(name));
}

SubdirectoryPlan planSubdirectory(Directory& parent, std::string_view parentPath, std::string_view name, unsigned depth,
                                  const PlanSettings& settings) {
  SubdirectoryPlan sub;
  const std::string path = joinPath(parentPath, name);
  DirectoryOpening opened = parent.openSubdirectory(name);
  if (!opened.directory) {
    sub.fate = SubdirectoryPlan::Fate::failed;
    sub.report = std::move(opened.error);
    return sub;
  }
  Directory& directory = *opened.directory;
  ListResult listed = directory.listFiles();
  // A directory at kMaxDepth still has its files listed, but not its subdirectories.
  if (listed.error.empty() && depth < kMaxDepth) {
    ListResult below = directory.listDirectories();
    // Either listing failing fails the whole directory, through the one check below.
    if (!below.error.empty()) listed.error = std::move(below.error);
    sub.subdirectories = std::move(below.names);
  }
  if (!listed.error.empty()) {
    sub.fate = SubdirectoryPlan::Fate::failed;
    sub.report = std::move(listed.error);
    sub.subdirectories.clear();
    return sub;
  }

  const EntryKind pageKind = directory.entryKind(settings.outputName);
  const EntryKind playlistKind = settings.playlist ? directory.entryKind(kPlaylistName) : EntryKind::absent;
  // Tested before `force` is looked at, since forcing can't replace a directory either. When both
  // names are directories, the report names the page.
  if (pageKind == EntryKind::directory || playlistKind == EntryKind::directory) {
    sub.fate = SubdirectoryPlan::Fate::failed;
    sub.report =
        isADirectoryReport(joinPath(path, pageKind == EntryKind::directory ? settings.outputName : kPlaylistName));
    sub.subdirectories.clear();
    return sub;
  }
  // Forcing reads no bytes: anything at the page's name counts as an earlier page.
  if (settings.force) {
    sub.hadPage = pageKind != EntryKind::absent;
  } else {
    const Ownership page = judgeStanding(directory, settings.outputName, kPageRecognitionEnding, pageKind);
    sub.hadPage = page != Ownership::absent;
    std::optional<std::string_view> foreign;
    if (page == Ownership::foreign) {
      // A foreign page settles it, so the playlist is judged only when the page is absent or ours.
      // With playlists off its kind is absent, which is never foreign.
      foreign = settings.outputName;
    } else if (judgeStanding(directory, kPlaylistName, kPlaylistRecognitionEnding, playlistKind) ==
               Ownership::foreign) {
      foreign = kPlaylistName;
    }
    if (foreign) {
      // Its own page stays and is linked; a foreign playlist alone leaves no page to link.
      sub.fate = SubdirectoryPlan::Fate::leftAlone;
      sub.report = leftAloneReport(joinPath(path, *foreign));
      sub.subdirectories.clear();
      return sub;
    }
  }
  sub.files = std::move(listed.names);
  sub.directory = std::move(opened.directory);
  return sub;
}

std::vector<Subdirectory> planSubdirectories(Directory& parent, std::string_view parentPath, const NameList& names,
                                             unsigned depth, const PlanSettings& settings) {
  std::vector<Subdirectory> subs;
  subs.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SubdirectoryPlan planned = planSubdirectory(parent, parentPath, names[i], depth, settings);
    Subdirectory& sub = subs.emplace_back();
    sub.name = names[i];
    sub.directory = joinPath(parentPath, names[i]);
    // The open directory is closed when `planned` goes at the end of each pass; the identity
    // outlasts it.
    if (planned.directory) sub.identity = planned.directory->identity();
    sub.fate = planned.fate;
    sub.linked = planned.fate == SubdirectoryPlan::Fate::page ||
                 (planned.fate == SubdirectoryPlan::Fate::leftAlone && planned.hadPage);
    sub.files = std::move(planned.files);
    sub.subdirectories = std::move(planned.subdirectories);
    sub.report = std::move(planned.report);
  }
  return subs;
}

}  // namespace mp3tohtml
