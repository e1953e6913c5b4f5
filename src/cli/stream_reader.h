#pragma once

#include "options/page_options.h"
#include "platform/posix/descriptor_audio_reader.h"

namespace mp3tohtml {

// The stream reader this build of the command line carries, or none. mp3tohtml carries none: it
// keeps the C++ runtime linked in and starts as fast as a C program; mp3tohtml-stream, beside it,
// links TagLib and with it the shared runtime, and takes over the runs that read streams.
const DescriptorAudioReader* streamReader();

// The runs whose pages or playlists show what only the stream tells.
inline bool readsStreams(const PageOptions& options) {
  return options.advanced.accurateInfo || options.advanced.playlist;
}

}  // namespace mp3tohtml
