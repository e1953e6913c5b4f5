#include "platform/taglib/plain_tag.h"

#include <algorithm>
#include <vector>

#include <taglib/id3v1genres.h>
#include <taglib/tstring.h>
#include <zlib.h>

#include "platform/taglib/id3_bytes.h"
#include "platform/taglib/read_limits.h"

namespace mp3tohtml {

namespace {

using namespace taglib_limits;
using namespace id3_bytes;

void appendSize(TagLib::ByteVector& out, unsigned long size, bool safe) {
  for (int i = 3; i >= 0; --i) {
    out.append(static_cast<char>(safe ? (size >> (7 * i)) & 0x7F : (size >> (8 * i)) & 0xFF));
  }
}

// Each FF 00 back to FF.
TagLib::ByteVector resynchronised(const TagLib::ByteVector& data) {
  TagLib::ByteVector out;
  out.resize(data.size());
  unsigned n = 0;
  for (unsigned i = 0; i < data.size(); ++i) {
    out[n++] = data[i];
    if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0') ++i;
  }
  out.resize(n);
  return out;
}

bool couldBeUnsynchronised(const TagLib::ByteVector& data) {
  for (unsigned i = 0; i < data.size(); ++i) {
    if (static_cast<unsigned char>(data[i]) != 0xFF) continue;
    if (i + 1 == data.size() || static_cast<unsigned char>(data[i + 1]) >= 0xE0) return false;
  }
  return true;
}

bool isIdCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Four letters or digits; in ID3v2.3 also three and a NUL, an ID3v2.2 name iTunes wrote there,
// which TagLib renames.
bool isFrameId(const TagLib::ByteVector& body, unsigned long at, unsigned version) {
  if (at + 4 > body.size()) return false;
  if (!isIdCharacter(body[at]) || !isIdCharacter(body[at + 1]) || !isIdCharacter(body[at + 2])) return false;
  return isIdCharacter(body[at + 3]) || (version == 3 && body[at + 3] == '\0');
}

// The frames the facts are read from; TagLib is handed no other, so that they cost it nothing.
// TDAT and TIME complete an ID3v2.3 year; a name of three letters and a NUL is an ID3v2.2 one.
bool readByFacts(const TagLib::ByteVector& id) {
  return id == "TIT2" || id == "TPE1" || id == "TALB" || id == "TDRC" || id == "TYER" || id == "TDAT" || id == "TIME" ||
         id == "TDRL" || id == "TCON" || id == "COMM" || id[3] == '\0';
}

std::optional<TagLib::ByteVector> inflated(const TagLib::ByteVector& data) {
  TagLib::ByteVector out(kInflatedBytes, '\0');
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = data.size();
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = kInflatedBytes;
  // One call: its output is bounded, a stream that needs more is not read.
  const int result = inflate(&zs, Z_FINISH);
  const unsigned long size = zs.total_out;
  inflateEnd(&zs);
  if (result != Z_STREAM_END) return std::nullopt;
  out.resize(static_cast<unsigned>(size));
  return out;
}

struct Frame {
  TagLib::ByteVector id;
  TagLib::ByteVector data;  // a comment's, or an ID3v2.2 name's: as the tag holds it
  bool text = false;
  std::vector<std::string> values;  // a text frame's, UTF-8
  std::size_t valueBytes = 0;
};

// A UTF-16 value without a byte order mark: little-endian when its zeros stand at odd places,
// as most such writers (Windows) wrote it.
bool looksLittleEndian(const TagLib::ByteVector& value) {
  unsigned even = 0, odd = 0;
  for (unsigned i = 0; i + 1 < value.size(); i += 2) {
    even += value[i] == '\0';
    odd += value[i + 1] == '\0';
  }
  return odd >= even;
}

// A text frame's values decoded to UTF-8, split at the encoding's NUL; nothing for an encoding
// byte that is none (the frame is then not read, as other readers do).
std::optional<std::vector<std::string>> textValues(const TagLib::ByteVector& data) {
  if (data.isEmpty()) return std::nullopt;
  const auto encoding = static_cast<unsigned char>(data[0]);
  if (encoding > 3) return std::nullopt;
  const unsigned step = encoding == 1 || encoding == 2 ? 2 : 1;
  std::vector<TagLib::ByteVector> pieces;
  unsigned start = 1;
  for (unsigned i = 1; i + step <= data.size(); i += step) {
    if (data[i] == '\0' && (step == 1 || data[i + 1] == '\0')) {
      pieces.push_back(data.mid(start, i - start));
      start = i + step;
    }
  }
  if (start < data.size()) pieces.push_back(data.mid(start, (data.size() - start) / step * step));
  std::vector<std::string> values;
  std::optional<TagLib::String::Type> order;  // of the last byte order mark
  for (const TagLib::ByteVector& piece : pieces) {
    if (piece.isEmpty()) continue;
    TagLib::String value;
    if (encoding == 0) {
      value = TagLib::String(piece, TagLib::String::Latin1);
    } else if (encoding == 3) {
      value = TagLib::String(piece, TagLib::String::UTF8);
    } else if (encoding == 2) {
      value = TagLib::String(piece, TagLib::String::UTF16BE);
    } else if (piece.startsWith("\xFF\xFE") || piece.startsWith("\xFE\xFF")) {
      order = piece[0] == '\xFF' ? TagLib::String::UTF16LE : TagLib::String::UTF16BE;
      value = TagLib::String(piece.mid(2), *order);
    } else {
      value = TagLib::String(
          piece, order.value_or(looksLittleEndian(piece) ? TagLib::String::UTF16LE : TagLib::String::UTF16BE));
    }
    if (!value.isEmpty()) values.push_back(value.to8Bit(true));
  }
  return values;
}

// The fields whose frames, when a tag holds several, are one list (as mutagen and mediainfo read
// them); TagLib reads the first alone.
bool isListField(const TagLib::ByteVector& id) { return id == "TIT2" || id == "TPE1" || id == "TALB" || id == "TCON"; }

// A frame's data as read after its header: without unsynchronisation, group, encryption or
// data length bytes, inflated; nothing for a frame that is to be dropped.
std::optional<TagLib::ByteVector> frameData(const TagLib::ByteVector& id, unsigned char flags, TagLib::ByteVector data,
                                            unsigned version, bool tagUnsynchronised) {
  bool compressed;
  unsigned extra = 0;
  if (version == 3) {
    compressed = flags & 0x80;
    if (flags & 0x40) return std::nullopt;  // encrypted
    extra = (compressed ? 4 : 0) + ((flags & 0x20) ? 1 : 0);
  } else {
    compressed = flags & 0x08;
    if (flags & 0x04) return std::nullopt;
    if (tagUnsynchronised || (flags & 0x02)) data = resynchronised(data);
    extra = ((flags & 0x40) ? 1 : 0) + ((flags & 0x01) ? 4 : 0);
  }
  if (data.size() <= extra) return std::nullopt;
  data = data.mid(extra);
  if (compressed) {
    std::optional<TagLib::ByteVector> plain = inflated(data);
    if (!plain) return std::nullopt;
    data = std::move(*plain);
  }
  if (id.startsWith("T") && data.size() > kLargestTextFrame) data.resize(kCutTextFrame);
  if (data.isEmpty()) return std::nullopt;
  return data;
}

// ID3v2.4 sizes are syncsafe, but some writers (iTunes) put plain integers there: a size that is
// no syncsafe integer, or one that lands off the next frame where the plain one lands on it.
unsigned long frameSize(const TagLib::ByteVector& body, unsigned long at, unsigned version) {
  const unsigned long plain = bigEndian(body, static_cast<unsigned>(at + 4));
  if (version == 3 || (plain & 0x80808080ul) != 0) return plain;
  const unsigned long safe = syncsafe(body, static_cast<unsigned>(at + 4));
  if (safe > 127 && !isFrameId(body, at + kHeaderSize + safe, version) &&
      isFrameId(body, at + kHeaderSize + plain, version)) {
    return plain;
  }
  return safe;
}

// The frames the facts read: each text field once (a list field's later frames join the first's
// values until it holds what is kept of a text), every comment; nothing when the tag holds more
// than kMostFrames frames.
std::optional<std::vector<Frame>> framesOf(const TagLib::ByteVector& body, unsigned long start, unsigned version,
                                           bool tagUnsynchronised) {
  std::vector<Frame> frames;
  unsigned count = 0;
  for (unsigned long at = start; at + kHeaderSize <= body.size();) {
    if (body[at] == '\0') break;  // the padding
    const unsigned long size = frameSize(body, at, version);
    const unsigned long next = at + kHeaderSize + size;
    if (next > body.size()) break;
    if (++count > kMostFrames) return std::nullopt;
    // Passed over by its size, as other readers do, where TagLib ends the tag.
    const bool valid = size > 0 && isFrameId(body, at, version);
    const TagLib::ByteVector id = body.mid(at, 4);
    if (valid && readByFacts(id)) {
      const auto same = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.id == id; });
      const bool text = id.startsWith("T") && id[3] != '\0';
      const bool first = same == frames.end();
      const bool joined = !first && text && isListField(id) && same->valueBytes <= kCutTextFrame;
      if (first || id == "COMM" || joined) {
        const auto flags = static_cast<unsigned char>(body[at + 9]);
        std::optional<TagLib::ByteVector> data =
            frameData(id, flags, body.mid(static_cast<unsigned>(at + kHeaderSize), size), version, tagUnsynchronised);
        std::optional<std::vector<std::string>> values;
        if (data && text) values = textValues(*data);
        if (data && !text) {
          frames.push_back({id, std::move(*data), false, {}, 0});
        } else if (values) {
          Frame& into = joined ? *same : frames.emplace_back(Frame{id, {}, true, {}, 0});
          for (std::string& value : *values) {
            // A value another frame of the field holds already is one value.
            if (joined && std::find(into.values.begin(), into.values.end(), value) != into.values.end()) continue;
            into.valueBytes += value.size() + 1;
            into.values.push_back(std::move(value));
          }
        }
      }
    }
    at = next;
  }
  return frames;
}

// A year TagLib finds only in TDRC.
void renameYear(std::vector<Frame>& frames, unsigned version) {
  const auto find = [&](const char* id) {
    return std::find_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.id == id; });
  };
  if (find("TDRC") != frames.end()) return;
  const auto year = find("TYER");
  if (year != frames.end()) {
    if (version == 4) year->id = "TDRC";
    return;
  }
  const auto release = find("TDRL");
  if (release != frames.end()) release->id = "TDRC";
}

std::optional<std::string> genreOf(const std::vector<Frame>& frames) {
  const auto tcon = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.id == "TCON"; });
  if (tcon == frames.end()) return std::nullopt;
  return genreText(tcon->values);
}

// A text frame as TagLib reads it: UTF-8, its values apart by NULs, cut to what is kept of it.
TagLib::ByteVector textData(const Frame& frame) {
  TagLib::ByteVector data(1, '\x03');
  for (std::size_t i = 0; i < frame.values.size(); ++i) {
    if (i > 0) data.append('\0');
    data.append(TagLib::ByteVector(frame.values[i].data(), static_cast<unsigned>(frame.values[i].size())));
  }
  if (data.size() > kLargestTextFrame) data.resize(kCutTextFrame);
  return data;
}

bool isNumber(std::string_view text) {
  return !text.empty() && text.size() <= 3 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A genre code's name: an ID3v1 number, RX or CR; nothing for what is no code.
std::optional<std::string> codeName(std::string_view code) {
  if (code == "RX") return "Remix";
  if (code == "CR") return "Cover";
  if (!isNumber(code)) return std::nullopt;
  const TagLib::String name = TagLib::ID3v1::genre(std::stoi(std::string(code)));
  if (name.isEmpty()) return std::string(code);
  return name.to8Bit(true);
}

}  // namespace

std::string genreText(const std::vector<std::string>& values) {
  std::vector<std::string> genres;
  const auto add = [&](std::string genre) {
    if (!genre.empty() && std::find(genres.begin(), genres.end(), genre) == genres.end()) {
      genres.push_back(std::move(genre));
    }
  };
  for (const std::string& untrimmed : values) {
    const std::size_t first = untrimmed.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string value = untrimmed.substr(first, untrimmed.find_last_not_of(' ') + 1 - first);
    if (std::optional<std::string> name = codeName(value)) {
      add(std::move(*name));
      continue;
    }
    std::vector<std::string> codes;
    std::size_t pos = 0;
    while (pos < value.size() && value[pos] == '(') {
      if (pos + 1 < value.size() && value[pos + 1] == '(') {
        ++pos;  // "((" stands for a "(" of the text
        break;
      }
      const std::size_t close = value.find(')', pos);
      if (close == std::string::npos) break;
      std::optional<std::string> name = codeName(std::string_view(value).substr(pos + 1, close - pos - 1));
      if (!name) break;
      codes.push_back(std::move(*name));
      pos = close + 1;
    }
    // A text after a code refines it, and is shown in its place.
    if (pos < value.size()) {
      if (codes.empty()) {
        codes.push_back(value.substr(pos));
      } else {
        codes.back() = value.substr(pos);
      }
    }
    for (std::string& genre : codes) add(std::move(genre));
  }
  std::string joined;
  for (const std::string& genre : genres) {
    if (!joined.empty()) joined += " / ";
    joined += genre;
  }
  return joined;
}

PlainTag plainTag(const TagLib::ByteVector& tag) {
  if (tag.size() < kHeaderSize || !tag.startsWith("ID3")) return {tag, std::nullopt};
  const unsigned version = static_cast<unsigned char>(tag[3]);
  if (version != 3 && version != 4) return {tag, std::nullopt};
  const auto flags = static_cast<unsigned char>(tag[5]);
  // The frames end where the header says, before any footer.
  TagLib::ByteVector body = tag.mid(kHeaderSize, static_cast<unsigned>(syncsafe(tag, 6)));
  // Before ID3v2.4 the whole tag is unsynchronised at once, its extended header too.
  // A tag whose bytes could not have been unsynchronised (FF before FF, E0 or above, or at the
  // end) was written without it, whatever its flag says: its frames' sizes count the bytes as
  // they are.
  if (version == 3 && (flags & kUnsynchronised) && couldBeUnsynchronised(body)) body = resynchronised(body);
  unsigned long start = 0;
  if ((flags & kExtendedHeader) && body.size() >= 4) {
    // Its size counts itself in ID3v2.4, not in ID3v2.3.
    start = version == 4 ? syncsafe(body, 0) : bigEndian(body, 0) + 4;
  }
  std::optional<std::vector<Frame>> walked = framesOf(body, start, version, version == 4 && (flags & kUnsynchronised));
  if (!walked) return {TagLib::ByteVector(), std::nullopt, true};
  std::vector<Frame>& frames = *walked;
  renameYear(frames, version);

  for (Frame& frame : frames) {
    if (frame.text) frame.data = textData(frame);
  }
  unsigned long bodySize = kPadding;
  for (const Frame& frame : frames) bodySize += kHeaderSize + frame.data.size();
  PlainTag plain;
  plain.bytes = tag.mid(0, 5);
  plain.bytes.append('\0');
  appendSize(plain.bytes, bodySize, true);
  for (const Frame& frame : frames) {
    plain.bytes.append(frame.id);
    appendSize(plain.bytes, frame.data.size(), version == 4);
    plain.bytes.append(TagLib::ByteVector(2, '\0'));
    plain.bytes.append(frame.data);
  }
  plain.bytes.append(TagLib::ByteVector(kPadding, '\0'));
  plain.genre = genreOf(frames);
  return plain;
}

}  // namespace mp3tohtml
