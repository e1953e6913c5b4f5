#pragma once

#include <string>

#include "platform/posix/descriptor_audio_reader.h"

namespace mp3tohtml {

// MPEG audio through TagLib: the stream's bitrate (the average for VBR), sampling rate and
// length, and the text fields of its richest tag (ID3v2 before APE before ID3v1), each kept to
// a kilobyte. What one file may cost is bounded by taglib_limits, never by a clock. A file in
// which TagLib finds no MPEG frames gives its tag's fields alone (bitrate and sampling rate 0, no
// length), or nothing without a tag. One beyond those limits gives nothing. Holds no state.
class TaglibAudioReader final : public DescriptorAudioReader {
 public:
  std::optional<AudioFacts> read(int fd) const override;

  // What read() is, as the cache of stream facts keys its entries with: TagLib's version and
  // kFactsRevision (taglib_audio_reader.cpp), which is raised whenever what read() gives changes.
  static std::string factsVersion();
};

}  // namespace mp3tohtml
