#include "support/forwarding_file_system.h"

namespace mp3tohtml::testing {

ListResult ForwardingFileSystem::listFiles(std::string_view directory) { return real_.listFiles(directory); }

std::optional<std::uint64_t> ForwardingFileSystem::fileLength(std::string_view path) {
  return real_.fileLength(path);
}

std::optional<std::size_t> ForwardingFileSystem::readAt(std::string_view path, std::uint64_t offset,
                                                        std::span<std::uint8_t> out) {
  return real_.readAt(path, offset, out);
}

FileFacts ForwardingFileSystem::readFacts(std::string_view directory, std::string_view name, FactsWanted wanted) {
  return real_.readFacts(directory, name, wanted);
}

ListResult ForwardingFileSystem::listDirectories(std::string_view directory) {
  return real_.listDirectories(directory);
}

bool ForwardingFileSystem::entryExists(std::string_view path) { return real_.entryExists(path); }

}  // namespace mp3tohtml::testing
