#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "generator/page_writer.h"
#include "generator/run/generate_index_page.h"
#include "ports/clock.h"
#include "ports/messages.h"
#include "ports/page_file.h"
#include "ports/shell.h"

namespace mp3tohtml::testing {

// The page in memory: what commit() made visible, and faults on request.
class MemoryPageFile final : public PageFile {
 public:
  IoStatus open(std::string_view directory, std::string_view name) override {
    openedDirectory = directory;
    openedName = name;
    ++opens;
    if (failOpen) return IoStatus::failure(std::string(name) + ": Permission denied");
    pending.clear();
    return {};
  }
  IoStatus write(std::string_view bytes) override {
    ++writes;
    if (failWriteAfter && pending.size() + bytes.size() > *failWriteAfter) {
      return IoStatus::failure(openedName + ": File too large");
    }
    pending.append(bytes);
    return {};
  }
  IoStatus commit() override {
    if (failCommit) return IoStatus::failure(openedName + ": No space left on device");
    committed = pending;
    ++commits;
    return {};
  }
  void abandon() noexcept override {
    ++abandons;
    pending.clear();
  }

  bool failOpen = false;
  std::optional<std::size_t> failWriteAfter;  // bytes accepted before writes fail
  bool failCommit = false;
  std::string openedDirectory;
  std::string openedName;
  std::string pending;
  std::optional<std::string> committed;
  int opens = 0;
  int writes = 0;
  int commits = 0;
  int abandons = 0;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime when) : when_(when) {}
  DateTime now() override {
    ++calls;
    return when_;
  }
  DateTime utcNow() override { return now(); }
  int calls = 0;

 private:
  DateTime when_;
};

class RecordingShell final : public Shell {
 public:
  bool openFile(std::string_view path) override {
    files.emplace_back(path);
    return starts;
  }
  bool starts = true;  // whether a program could be started to show the file
  void openUrl(std::string_view url) override { urls.emplace_back(url); }
  std::vector<std::string> files;
  std::vector<std::string> urls;
};

class RecordingMessages final : public Messages {
 public:
  void unexpectedError(std::string_view reason) override { reasons.emplace_back(reason); }
  void notice(std::string_view text) override { notices.emplace_back(text); }
  std::vector<std::string> reasons;
  std::vector<std::string> notices;
};

// What a window would see: each entry walked with the state's busy flag at that moment.
class RecordingProgress final : public Progress {
 public:
  explicit RecordingProgress(const AppState* state = nullptr) : state_(state) {}
  void walked(std::size_t index, std::uint64_t) override {
    selected.push_back(index);
    if (state_ && !state_->busy) selectedWhileIdle = true;
  }
  std::vector<std::size_t> selected;
  bool selectedWhileIdle = false;

 private:
  const AppState* state_;
};

// The bytes that `write(PageWriter&)` puts on a page written in `encoding`.
template <typename Write>
std::string pageBytes(Write&& write, PageEncoding encoding = PageEncoding::windows1252) {
  MemoryPageFile file;
  PageWriter page(file, encoding);
  write(page);
  page.flush();
  return file.pending;
}

// A run of the page of the state's list into memory, every other service a recording one: the
// committed bytes, or nothing when no page was written.
inline std::optional<std::string> pageInMemory(const AppState& state, const PageOptions& options, FileSystem& files,
                                               const FactsSourceFactory& facts = makeSerialFactsSource) {
  MemoryPageFile page;
  FixedClock clock(DateTime{});
  NoProgress progress;
  const RunServices run{files, clock, facts};
  const PageRequest request{state.directory, state.listing.entries, options, state.texts, state.outputName};
  const GenerationResult result = generateIndexPage(request, run, PageFiles{page}, progress);
  if (!result.written) return std::nullopt;
  return page.committed;
}

// Lines joined as the page holds them: each followed by CR LF.
template <typename Lines>
std::string crlfLines(const Lines& lines) {
  std::string out;
  for (const auto& line : lines) {
    out.append(line);
    out.append("\r\n");
  }
  return out;
}

}  // namespace mp3tohtml::testing
