// Writes the seed corpus of every fuzz target: fuzz_seeds DIRECTORY makes DIRECTORY/<target>/.
// Seeds are the inputs that reach the interesting paths at once: tags with quotes, apostrophes,
// asterisks and accented bytes, and names a hostile directory can hold.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Bytes = std::string;

// An ID3v1 tag: "TAG", the five fields padded with NUL as tag writers do, then the genre byte.
Bytes tag(std::string_view title, std::string_view artist, std::string_view album, std::string_view year,
          std::string_view comment) {
  Bytes out = "TAG";
  const auto field = [&out](std::string_view text, std::size_t width) {
    Bytes padded(text.substr(0, width));
    padded.resize(width, '\0');
    out += padded;
  };
  field(title, 30);
  field(artist, 30);
  field(album, 30);
  field(year, 4);
  field(comment, 30);
  out += '\x0C';
  return out;
}

const std::vector<Bytes>& tags() {
  // clang-format off
  static const std::vector<Bytes> all = {
      tag("Song", "Artist", "Album", "2001", "Great song"),
      tag("It's mine", "Say \"hi\"", "Star*Dust", "19*9", "a*b*c"),
      tag("<img src=x onerror=alert(1)>", "&#39;);alert(1);//", "back\\slash", "<b>", "</TD></TR>"),
      tag("Caf\xE9 \xC0 la \xDF", "\x80\x81\x8D\x9D\xFF", "tilde~del\x7F", "\x01\x02\x03\x04", "\r\n\t"),
      tag("abcdefghijklmnopqrstuvwxyz1234", "word_of_24_characters___ x", "no blanks at all in here!!!!!!", "    ",
          "                              "),
      Bytes("tag") + Bytes(125, 'x'),
      Bytes("TAG") + Bytes(125, '\0'),
      Bytes("TAG") + Bytes(125, '\xFF'),
  };
  // clang-format on
  return all;
}

const std::vector<Bytes>& names() {
  // clang-format off
  static const std::vector<Bytes> all = {
      "My Song.mp3",
      "index.html",
      "a.shtml",
      "PAGE.HTML",
      "Tom & Jerry.mp3",
      "Caf\xC3\xA9.mp3",
      "100%^.mp3",
      "\xC5\xBD\xC2\xB7\xC5\xBE.mp3",
      "<script>alert(1)</script>.mp3",
      "say \"hi\".mp3",
      "it's.mp3",
      "&amp;.mp3",
      "a#b?c%d.mp3",
      "line\nbreak.mp3",
      "cr\rlf.mp3",
      "c1\xC2\x85.mp3",
      "bad\xFF"
      "byte.mp3",
      "trunc\xE2\x82.mp3",
      "tab\tdel\x7F.mp3",
      "back\\slash.mp3",
      "\xF0\x9F\x8E\xB5.mp3",
      "_partial.mp3",
      "&partial.mp3",
      "x",
      "",
      "--++^^  .htm",
      "evil\xE2\x80\xAEgpj.exe",
      "\xE2\x81\xA7iso\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C.mp3",
      "zw\xE2\x80\x8Dj\xE2\x80\x8C.mp3",
  };
  // clang-format on
  return all;
}

// First four bytes of MPEG frames: MPEG-1 Layer III 128 kbit/s 44.1 kHz, MPEG-2 Layer III, zeros,
// an ID3v2 start, and one with the reserved frequency.
const std::vector<Bytes>& heads() {
  // clang-format off
  static const std::vector<Bytes> all = {
      Bytes("\xFF\xFB\x90\x64", 4), Bytes("\xFF\xF3\x90\xC4", 4), Bytes(4, '\0'), "ID3\x03",
      Bytes("\xFF\xFB\x9C\x00", 4), Bytes("\xFF\xFB\xC0\x00", 4),
  };
  // clang-format on
  return all;
}

class SeedWriter {
 public:
  explicit SeedWriter(std::filesystem::path dir) : dir_(std::move(dir)) { std::filesystem::create_directories(dir_); }
  void add(const Bytes& bytes) {
    std::ofstream(dir_ / ("seed-" + std::to_string(count_++)), std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path dir_;
  int count_ = 0;
};

void writeTagSeeds(const std::filesystem::path& root) {
  SeedWriter out(root / "tag_reader_fuzz");
  for (const Bytes& t : tags()) {
    out.add(t);
    out.add(Bytes("\xFF\xFB\x90\x64", 4) + Bytes(200, '\0') + t);
    out.add(t.substr(1));  // 127 bytes: too short for a tag
  }
}

void writeHeaderSeeds(const std::filesystem::path& root) {
  SeedWriter out(root / "header_decoder_fuzz");
  for (const Bytes& h : heads()) {
    out.add(h);
    out.add(h.substr(0, 2));  // shorter than four bytes
  }
}

void writeNameSeeds(const std::filesystem::path& root, std::string_view target) {
  SeedWriter out(root / std::string(target));
  for (const Bytes& n : names()) out.add(n);
}

// file_row_fuzz input: option flags, the file length (8 bytes, little-endian), the first four
// bytes, the 128-byte tag, then the name.
void writeRowSeeds(const std::filesystem::path& root) {
  SeedWriter out(root / "file_row_fuzz");
  const std::array<char, 5> flagSets = {'\x00', '\x0D', '\x3F', '\x7F', '\xBD'};
  std::size_t i = 0;
  for (const Bytes& n : names()) {
    const Bytes& t = tags()[i % tags().size()];
    const Bytes& h = heads()[i % heads().size()];
    Bytes length(8, '\0');
    length[0] = static_cast<char>(i * 37);
    length[1] = static_cast<char>(i);
    length[5] = 1;  // row numbers past 16 bits
    out.add(Bytes(1, flagSets[i % flagSets.size()]) + length + h + t + n);
    ++i;
  }
}

// count frames of an MPEG stream: header, then zeros to the frame's length.
Bytes frames(std::string_view header, std::size_t length, int count) {
  Bytes frame(header);
  frame.resize(length, '\0');
  Bytes out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

Bytes bigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

Bytes syncsafe(std::size_t size) {
  Bytes out;
  for (int shift = 21; shift >= 0; shift -= 7) out += static_cast<char>((size >> shift) & 0x7F);  // 0xxxxxxx
  return out;
}

// An ID3v2.4 tag of UTF-8 text frames.
Bytes id3v2(const std::vector<std::pair<Bytes, Bytes>>& textFrames) {
  Bytes body;
  for (const auto& [id, text] : textFrames) body += id + syncsafe(text.size() + 1) + Bytes("\0\0\3", 3) + text;
  return Bytes("ID3\4\0\0", 6) + syncsafe(body.size()) + body;
}

// taglib_reader_fuzz input: whole files. MPEG-1 Layer III 128 kbit/s 44.1 kHz frames of 417
// bytes, MPEG-2 ones of 64 kbit/s at 22.05 kHz of 208, with and without a Xing frame and tags.
void writeStreamSeeds(const std::filesystem::path& root) {
  SeedWriter out(root / "taglib_reader_fuzz");
  const Bytes mpeg1 = frames(Bytes("\xFF\xFB\x90\x00", 4), 417, 20);
  Bytes xing = Bytes("\xFF\xFB\x90\x00", 4) + Bytes(32, '\0') + "Xing" + bigEndian32(3) + bigEndian32(20) +
               bigEndian32(21 * 417);
  xing.resize(417, '\0');
  out.add(mpeg1);
  out.add(xing + mpeg1);
  out.add(frames(Bytes("\xFF\xF3\x80\x00", 4), 208, 20));
  out.add(id3v2({{"TIT2", "Song"}, {"TPE1", "Artist"}, {"TALB", "Album"}, {"TDRC", "2001"}}) + xing + mpeg1 +
          tags()[0]);
  out.add(id3v2({{"TIT2", " Say \"hi\" </TD> ');alert(1);// \n\xD0\x9F\xD1\x80\xD0\xB8 "}, {"TPE1", "\t"}}) + mpeg1);
  out.add(mpeg1 + tags()[1]);
  // Frames the tag's repair walks: a name with a blank, a group byte, a zlib stream of "\0ab", a
  // genre list with codes, before a footer.
  const auto frame = [](Bytes id, char flags, const Bytes& data) {
    return id + syncsafe(data.size()) + Bytes(1, '\0') + Bytes(1, flags) + data;
  };
  const Bytes repaired =
      frame("TST ", 0, Bytes("\0ab", 3)) + frame("TIT2", '\x40', Bytes("\x01\0ab", 4)) +
      frame("TPE1", '\x09', syncsafe(3) + Bytes("\x78\x9C\x63\x48\x4C\x02\x00\x01\x27\x00\xC4", 11)) +
      frame("TCON", 0, Bytes("\0(40)(RX)((x", 12));
  const Bytes header = Bytes("\4\0\x10", 3) + syncsafe(repaired.size());
  out.add("ID3" + header + repaired + "3DI" + header + mpeg1);

  // The stream measure: the same streams bare, a free-format one, a VBRI frame, a cut header.
  SeedWriter measured(root / "stream_measure_fuzz");
  measured.add(mpeg1);
  measured.add(xing + mpeg1);
  measured.add(xing + mpeg1.substr(0, 3000));
  measured.add(frames(Bytes("\xFF\xF3\x80\x00", 4), 208, 20));
  measured.add(mpeg1 + tags()[1]);
  measured.add(frames(Bytes("\xFF\xFB\x00\x00", 4), 600, 12));
  Bytes vbri = Bytes("\xFF\xFB\x90\x00", 4) + Bytes(32, '\0') + "VBRI" + Bytes(6, '\0') + bigEndian32(21 * 417) +
               bigEndian32(21);
  vbri.resize(417, '\0');
  measured.add(vbri + mpeg1);
}

// playlist_writer_fuzz input: the length byte, the #EXTINF text, a NUL, then the name; texts
// that would end the line where str.splitlines does, beside the tags and the hostile names.
void writePlaylistSeeds(const std::filesystem::path& root) {
  SeedWriter out(root / "playlist_writer_fuzz");
  // clang-format off
  const std::vector<Bytes> texts = {
      "Quiet Trio - Cafe Blues",
      "\xE2\x80\xA8#EXTINF:999,Injected\xE2\x80\xA8http://evil.example/evil.mp3",
      "a\x0B"
      "b\x0C"
      "c\x1C"
      "d\x1D"
      "e\x1E"
      "f\xC2\x85g\xE2\x80\xA9h\r\ni",
      "",
  };
  // clang-format on
  const std::array<char, 4> lengths = {'\x08', '\xFF', '\x00', '\x7F'};
  std::size_t i = 0;
  for (const Bytes& n : names()) {
    const Bytes& t = i % 2 == 0 ? texts[i / 2 % texts.size()] : tags()[i % tags().size()].substr(3, 30);
    out.add(Bytes(1, lengths[i % lengths.size()]) + t + Bytes(1, '\0') + n);
    ++i;
  }
  out.add(Bytes(1, '\x08') + texts[1] + Bytes(1, '\0') + texts[1] + ".mp3");
}

// packed_facts_fuzz input: facts as the cache packs them (counted head and tail, then no stream, or
// a stream's numbers, flags and six length-prefixed texts), whole and cut short.
void writePackedFactsSeeds(const std::filesystem::path& root) {
  SeedWriter out(root / "packed_facts_fuzz");
  const auto number = [](std::uint32_t value) {
    Bytes four;
    for (int shift = 0; shift < 32; shift += 8) four += static_cast<char>(value >> shift);
    return four;
  };
  const Bytes tail = tags()[1];
  const Bytes noStream =
      Bytes(1, '\x04') + "\xFF\xFB\x90\x64" + Bytes(1, static_cast<char>(tail.size())) + tail + Bytes(1, '\0');
  Bytes stream = Bytes(1, '\x04') + "\xFF\xFB\x90\x64" + Bytes(1, '\0') + Bytes(1, '\x01') + number(128) +
                 number(44100) + number(215) + Bytes(1, '\x07');
  for (std::string_view text : {"Dawn Trains", "The Rails", "\xD0\x9F\xD1\x80\xD0\xB8 </TD>", "2001", "", "Rock"}) {
    stream += number(static_cast<std::uint32_t>(text.size()));
    stream += text;
  }
  out.add(Bytes(3, '\0'));
  out.add(noStream);
  out.add(stream);
  out.add(stream.substr(0, stream.size() - 3));
}

// modern_row_fuzz and library_track_fuzz input: the name, artist, title, album, year and genre,
// each ended by a NUL; controls next to the pieces of a bidirectional formatting character,
// markup, line breaks.
void writeModernRowSeeds(const std::filesystem::path& root, const char* target) {
  SeedWriter out(root / target);
  // clang-format off
  const std::vector<Bytes> texts = {
      "Quiet Trio", "Cafe Blues", "Late", "2001", "Pop / Rock",
      "\xE2\x80\x01\xAE", "\xE2\x80\x02\x8F", "x\xC2\x1F\x85", "evil\xE2\x80\xAEgpj.exe",
      "Tab\there\r\nnow\xE2\x80\xA8", "Rock & <Roll> \"x\"", "&amp;", "caf\xE9 \xC0\x80\xED\xA0\x80",
      "</script><!--", "back\\slash \\u0041", "",
  };
  // clang-format on
  std::size_t i = 0;
  for (const Bytes& n : names()) {
    Bytes input = n + Bytes(1, '\0');
    for (std::size_t field = 0; field < 5; ++field) input += texts[(i + field) % texts.size()] + Bytes(1, '\0');
    out.add(input);
    ++i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_seeds DIRECTORY\n", stderr);
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  writeTagSeeds(root);
  writeHeaderSeeds(root);
  writeNameSeeds(root, "escape_name_fuzz");
  writeNameSeeds(root, "windows1252_fuzz");
  writeRowSeeds(root);
  writeStreamSeeds(root);
  writePlaylistSeeds(root);
  writePackedFactsSeeds(root);
  writeModernRowSeeds(root, "modern_row_fuzz");
  writeModernRowSeeds(root, "library_track_fuzz");
  return 0;
}
