#pragma once

#include <optional>

#include "metadata/audio_facts.h"

namespace mp3tohtml {

// Reads the audio stream and tags of a file through a descriptor the caller has opened and
// checked to be a regular file, so that what is read is the file that was checked.
class DescriptorAudioReader {
 public:
  virtual ~DescriptorAudioReader() = default;

  // The facts of the file open on fd; nothing when it holds no stream the reader knows. Leaves fd
  // open and its file offset as it was to the caller's positioned reads. Called from several
  // threads at once, each with its own descriptor. Throws ReadingStopped, with the system's text,
  // when the system is out of descriptors or memory for it.
  virtual std::optional<AudioFacts> read(int fd) const = 0;
};

}  // namespace mp3tohtml
