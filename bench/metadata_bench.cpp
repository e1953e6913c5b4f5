// A file read by its path for its tag and for its header, as the details panel once read it, against
// the one open of the page's facts: the cost of the system calls per file in the page cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "metadata/id3v1_reader.h"
#include "metadata/mp3_header.h"
#include "platform/posix/posix_file_system.h"
#include "support/path_readers.h"

namespace mp3tohtml {
namespace {

// A 1 KiB MPEG file with an ID3v1 tag, in a fresh temporary directory.
class CachedMp3 {
 public:
  CachedMp3() {
    char pattern[] = "/tmp/mp3tohtml-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/song.mp3";
    std::vector<unsigned char> bytes(1024, 0);
    bytes[0] = 0xFF, bytes[1] = 0xFB, bytes[2] = 0x90, bytes[3] = 0x64;
    const std::string tag = "TAGMorning Song";
    std::copy(tag.begin(), tag.end(), bytes.end() - 128);
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  ~CachedMp3() {
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  CachedMp3(const CachedMp3&) = delete;
  CachedMp3& operator=(const CachedMp3&) = delete;
  const std::string& directory() const { return dir_; }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

void BM_tagAndHeaderByPath(benchmark::State& state) {
  const CachedMp3 file;
  PosixFileSystem files;
  for (auto _ : state) {
    const Id3v1Tag tag = testing::readId3v1Tag(files, file.path());
    const std::optional<Mp3Header> header = testing::readMp3Header(files, file.path());
    benchmark::DoNotOptimize(tag.hasTag);
    benchmark::DoNotOptimize(header);
  }
}
BENCHMARK(BM_tagAndHeaderByPath);

// The same facts with one open, as the page reads them through its directory: the length, then
// the head and the tail.
void BM_readFacts(benchmark::State& state) {
  const CachedMp3 file;
  PosixFileSystem files;
  const DirectoryOpening opened = files.openDirectory(file.directory());
  for (auto _ : state) {
    const FileFacts facts = opened.directory->readFacts("song.mp3", FactsWanted{true, true});
    benchmark::DoNotOptimize(facts.tailCount);
  }
}
BENCHMARK(BM_readFacts);

// The walk's share of a tag: decoding and cleaning 128 bytes already read.
void BM_decodeTag(benchmark::State& state) {
  std::array<std::uint8_t, 128> tail{};
  const std::string text = "TAGMorning Song";
  std::copy(text.begin(), text.end(), tail.begin());
  std::copy_n("The Larks", 9, tail.begin() + 33);
  std::copy_n("1999", 4, tail.begin() + 93);
  for (auto _ : state) {
    const Id3v1Tag tag = decodeId3v1Tag(4096, tail);
    benchmark::DoNotOptimize(tag.songTitle.data());
  }
}
BENCHMARK(BM_decodeTag);

}  // namespace
}  // namespace mp3tohtml
