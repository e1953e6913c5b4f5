/*
 * Hands out one shared TagLib reader, built on the first call.
 */
#include "cli/stream_reader.h"
#include "platform/taglib/taglib_audio_reader.h"

namespace mp3tohtml {

const DescriptorAudioReader* streamReader() {
  static const TaglibAudioReader reader;
  return &reader;
}

}  // namespace mp3tohtml
