/*
 * Puts another kind of entry in place of listed files between a directory's listing and the
 * reading of its entries. The listing is taken first and returned unchanged, so the caller holds
 * the old names while their paths may already lead to a FIFO, a device, a link, a directory or
 * nothing. A system call that fails here throws with its errno text.
 */
#include "support/swap_after_listing.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mp3tohtml::testing {

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

void makeFifo(const std::string& path) { check(::mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path); }

void makeZeroDevice(const std::string& path) {
  check(::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 5)) == 0, "mknod " + path);
}

void linkToZero(const std::string& path) { check(::symlink("/dev/zero", path.c_str()) == 0, "symlink " + path); }

void makeDirectory(const std::string& path) { check(::mkdir(path.c_str(), 0755) == 0, "mkdir " + path); }

// Nothing to make: swapEntries has already unlinked the name.
void leaveVanished(const std::string&) {}

void swapEntries(const std::string& directory, const std::string& prefix, const std::vector<EntrySwap>& swaps) {
  for (const EntrySwap& swap : swaps) {
    const std::string path = directory + "/" + prefix + swap.name;
    check(::unlink(path.c_str()) == 0, "unlink " + path);
    swap.make(path);
  }
}

ListResult SwapAfterListing::listFiles(std::string_view directory) {
  ListResult listed = ForwardingFileSystem::listFiles(directory);
  swap_();
  return listed;
}

}  // namespace mp3tohtml::testing
