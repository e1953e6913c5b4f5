// The stream reader on entries that stop being regular files after the listing: a FIFO named
// x.mp3, a device, a link to /dev/zero. TagLib reads only through the descriptor that was checked
// to be a regular file, so nothing waits on a writer or reads an endless device. Every run is a
// child process killed after a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/details_panel.h"
#include "generator/generate_index_page.h"
#include "generator/threaded_facts_source.h"
#include "metadata/mod_mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "platform/taglib/taglib_audio_reader.h"
#include "support/generator_fakes.h"
#include "support/mp3_fixtures.h"
#include "support/temp_dir.h"

namespace mp3tohtml::testing {
namespace {

using std::chrono::seconds;

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

struct Swap {
  const char* name;
  void (*make)(const std::string& path);
};

const std::vector<Swap> kSwaps = {
    {"x.mp3", [](const std::string& p) { check(::mkfifo(p.c_str(), 0644) == 0, "mkfifo " + p); }},
    {"zero.mp3", [](const std::string& p) { check(::symlink("/dev/zero", p.c_str()) == 0, "symlink " + p); }},
    {"device.mp3",  // the suite runs as root; a test that cannot make its device fails, it does not skip
     [](const std::string& p) { check(::mknod(p.c_str(), S_IFCHR | 0644, ::makedev(1, 5)) == 0, "mknod " + p); }},
};

// The real file system with TagLib, the swaps made right after the listing.
class SwapAfterListing final : public FileSystem {
 public:
  SwapAfterListing(std::function<void()> swap) : real_(&reader_), swap_(std::move(swap)) {}
  ListResult listFiles(std::string_view directory) override {
    ListResult listed = real_.listFiles(directory);
    swap_();
    return listed;
  }
  std::optional<std::uint64_t> fileLength(std::string_view path) override { return real_.fileLength(path); }
  std::optional<std::size_t> readAt(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override {
    return real_.readAt(path, offset, out);
  }
  FileFacts readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) override {
    return real_.readFacts(directory, name, wanted);
  }

 private:
  TaglibAudioReader reader_;
  PosixFileSystem real_;
  std::function<void()> swap_;
};

// Runs `body` in a child process; its exit status, or nothing when it had to be killed.
std::optional<int> inChild(const std::function<int()>& body, seconds deadline) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ::_exit(body());
  const auto until = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::optional<int>(128 + WTERMSIG(status));
}

struct SourceCase {
  const char* name;
  FactsSourceFactory facts;
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class AccurateInfoRaceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(AccurateInfoRaceTest, EntriesSwappedAfterTheListingNeitherHangNorCrash) {
  TempDir dir;
  TempDir out;
  const std::string song = readFile(encodeNoise(dir, "song.mp3", {"-b", "128"}));
  ASSERT_EQ(::unlink(dir.file("song.mp3.wav").c_str()), 0);
  for (const Swap& swap : kSwaps) dir.write(swap.name, song);

  const std::optional<int> status = inChild(
      [&] {
        SwapAfterListing files([&] {
          for (const Swap& swap : kSwaps) {
            check(::unlink(dir.file(swap.name).c_str()) == 0, "unlink");
            swap.make(dir.file(swap.name));
          }
        });
        AppState state;
        state.txtpath = dir.path();
        state.File1.entries = files.listFiles(dir.path()).names;
        if (state.File1.entries.size() != 1 + kSwaps.size()) return 3;
        PageOptions options;
        options.additionalInfo = true;
        options.includeBitrate = true;
        options.advanced.accurateInfo = true;
        modMP3Header header(files);
        // The details panel opens by name: each raced entry is refused there too.
        DetailsPanel panel;
        for (std::size_t i = 0; i < state.File1.entries.size(); ++i) {
          showFileDetails(state, panel, options, header, files, i);
        }
        MemoryPageFile page;
        FixedClock clock(DateTime{});
        RecordingShell shell;
        RecordingMessages messages;
        RecordingObserver observer;
        GeneratorServices services{files, page, clock, shell, messages};
        const GenerationResult result = generateIndexPage(state, options, header, services, observer, GetParam().facts);
        if (!result.written || !page.committed) return 1;
        out.write("page.html", *page.committed);
        return 0;
      },
      seconds(20));

  ASSERT_TRUE(status.has_value()) << "the run hung and was killed";
  ASSERT_EQ(*status, 0);
  const std::string page = readFile(out.file("page.html"));
  EXPECT_NE(page.find(">song.mp3</A> (<B>128bps</B>)"), std::string::npos);
  for (const Swap& swap : kSwaps) EXPECT_EQ(page.find(swap.name), std::string::npos) << swap.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, AccurateInfoRaceTest,
                         ::testing::Values(SourceCase{"Serial", makeSerialFactsSource},
                                           SourceCase{"Threaded", makeThreadedFactsSource}),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp3tohtml::testing
