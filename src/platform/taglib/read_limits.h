#pragma once

namespace mp3tohtml::taglib_limits {

// What TagLib may spend on one file, in sizes and counts only, never in time, so that a page
// never depends on the machine's speed. A file beyond the first two limits keeps the four-byte
// reading, as a file without a stream does; the others only bound what is parsed or read.
// A change here changes what is read: raise kFactsRevision in taglib_audio_reader.cpp.

// ID3v2 frames in one tag: each costs TagLib an object of a few hundred bytes, whatever its size.
inline constexpr unsigned kMostFrames = 4096;
// The ID3v2 tag held in memory. A larger one is held without its frames over
// kLargestParsedFrame (most often a cover picture), which are passed over on disk.
inline constexpr unsigned kTagBytes = 8u << 20;

// The largest frame parsed: no field of a page comes near it, a picture or a hostile text may be
// far larger. A larger frame stays bytes.
inline constexpr unsigned kLargestParsedFrame = 256 * 1024;
// A text frame may hold a list of values, of which TagLib makes an object each, up to one every
// two bytes: text frames are parsed to a far smaller size.
inline constexpr unsigned kLargestTextFrame = 16 * 1024;
// What a compressed frame may inflate to: a frame of a few kilobytes may unpack to gigabytes.
inline constexpr unsigned kInflatedBytes = 64 * 1024;
// All the frames parsed of one tag together.
inline constexpr unsigned kParsedBytes = 1u << 20;

// What may be read besides the tag: the stream's frames start right after it and the scans for
// them end at once; in a file that only bears the name, TagLib looks for a frame through every
// byte of it, for minutes on a large one.
inline constexpr unsigned long kReadAllowance = 8ul << 20;
// One read besides the tag: a frame, a scan's block, an APE tag, whose items cost TagLib an
// object each as frames do.
inline constexpr unsigned long kLargestBlock = 64 * 1024;

// The UTF-8 bytes kept of each text of the facts: far more than a page or a playlist shows, while
// the facts of thousands of files wait in memory for the page's walk.
inline constexpr unsigned kKeptTextBytes = 1024;
// A text frame over kLargestTextFrame is cut to what a kept text may take: the encoding byte and
// kKeptTextBytes characters of four bytes each at most.
inline constexpr unsigned kCutTextFrame = 1 + 4 * kKeptTextBytes;

}  // namespace mp3tohtml::taglib_limits
