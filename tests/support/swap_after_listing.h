#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/forwarding_file_system.h"

namespace mp3tohtml::testing {

// What a raced name becomes once it has been listed as a regular file.
struct EntrySwap {
  const char* name;
  void (*make)(const std::string& path);
};

// The makers of EntrySwap; each throws with errno's text when the call fails. The suite runs as
// root: a test that cannot make its device fails, it does not skip.
void makeFifo(const std::string& path);
void makeZeroDevice(const std::string& path);  // the character device 1,5
void linkToZero(const std::string& path);      // a symlink to /dev/zero
void makeDirectory(const std::string& path);
void leaveVanished(const std::string& path);

// Each swap's file `directory`/`prefix``name` unlinked and made again as the swap says.
void swapEntries(const std::string& directory, const std::string& prefix, const std::vector<EntrySwap>& swaps);

// The real file system, with the swap made right after the listing, before any entry is read.
class SwapAfterListing final : public ForwardingFileSystem {
 public:
  explicit SwapAfterListing(std::function<void()> swap, const DescriptorAudioReader* audio = nullptr)
      : ForwardingFileSystem(audio), swap_(std::move(swap)) {}
  ListResult listFiles(std::string_view directory) override;

 private:
  std::function<void()> swap_;
};

}  // namespace mp3tohtml::testing
