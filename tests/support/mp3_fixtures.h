#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mp3tohtml::testing {

// Runs a program found on PATH and waits for it; its exit status, or 127 when it could not be started.
int runTool(const std::vector<std::string>& argv);

// A WAV file of 16-bit stereo silence.
std::vector<std::uint8_t> silenceWav(int sampleRate, int seconds);

// Encodes one second of 44.1 kHz silence with lame and the given options into dir/name; returns
// its path. Throws with a readable reason when lame is missing or fails, so the test fails loudly.
std::string encodeSilence(const TempDir& dir, const std::string& name, const std::vector<std::string>& lameOptions);

// Writes an ID3v1 tag with id3v2 -1 (the v1 form only). Throws like encodeSilence.
void writeId3v1Tag(const std::string& path, const std::vector<std::string>& id3v2Options);

// Two seconds of 44.1 kHz stereo noise, always the same: a VBR encoding of it varies its frames.
std::vector<std::uint8_t> noiseWav();

// Encodes noiseWav() with lame like encodeSilence.
std::string encodeNoise(const TempDir& dir, const std::string& name, const std::vector<std::string>& lameOptions);

// Runs id3v2 with the options as given (with -1 or -2 for one form of tag, neither for both).
// Throws like encodeSilence.
void writeId3Tags(const std::string& path, const std::vector<std::string>& id3v2Options);

// What a program found on PATH prints on standard output. Throws when it fails.
std::string toolOutput(const std::vector<std::string>& argv);

}  // namespace mp3tohtml::testing
