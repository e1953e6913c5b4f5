/*
 * Answers with null, which callers must test before use.
 */
#include "cli/stream_reader.h"

namespace mp3tohtml {

const DescriptorAudioReader* streamReader() { return nullptr; }

}  // namespace mp3tohtml
