#pragma once

#include <memory>
#include <string_view>

namespace mp3tohtml {

class DirectoryFactsCache;
class FileSystem;
class StreamFactsCache;
struct PageOptions;

// Whether a page of these options reads streams, and so is made through a cache of stream facts.
bool readsStreams(const PageOptions& options);

// What the cache keeps of the files of the directory at path, its fetch begun, so that it goes
// on while the directory is listed; held until the page is made, which then finds it fetched.
// None when the directory cannot be opened.
std::unique_ptr<DirectoryFactsCache> fetchStreamsAhead(FileSystem& files, StreamFactsCache& cache,
                                                       std::string_view path);

}  // namespace mp3tohtml
