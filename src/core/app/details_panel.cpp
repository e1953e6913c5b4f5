#include "app/details_panel.h"

#include <string_view>

#include "generator/escape_name.h"
#include "generator/link_address.h"
#include "generator/facts_source.h"
#include "metadata/audio_facts_tag.h"
#include "metadata/id3v1_reader.h"
#include "metadata/mod_mp3_header.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

bool hasRefusedCharacter(std::string_view name) {
  // Every character counts, not only the first (the page's skip rule looks at the first alone).
  return name.find_first_of("_&") != std::string_view::npos;
}

// The classic panel shows "/" and the name without "&" escaped; once the page's links differ
// from that, it shows the address the page links to.
std::string addressText(std::string_view name, const AdvancedOptions& advanced) {
  if (!advanced.standardLinks && advanced.linkPrefix == "/") return "/" + escapeName(name, false);
  std::string_view prefix = advanced.linkPrefix;
  if (!isValidLinkPrefix(prefix)) prefix = "/";  // no page is written with it
  std::string address = encodeLinkPrefix(prefix, advanced.standardLinks);
  appendLinkSegment(address, name, advanced.standardLinks);
  return address;
}

// The stream read through the same checked descriptor the page uses, with accurate details on.
// Out of descriptors or memory the panel shows the classic readings: it writes nothing.
std::optional<AudioFacts> streamFacts(FileSystem& files, const std::string& directory, std::string_view name,
                                      const PageOptions& options) {
  if (!options.advanced.accurateInfo) return std::nullopt;
  FactsWanted wanted;
  wanted.audio = true;
  try {
    const DirectoryOpening opened = files.openDirectory(directory);
    if (!opened.directory) return std::nullopt;
    return opened.directory->readFacts(name, wantedFor(wanted, name)).audio;
  } catch (const ReadingStopped&) {
    return std::nullopt;
  }
}

std::string bitrateText(const std::string& bitrate) {
  if (!isStandardBitrate(bitrate)) return "Opps";
  return bitrate + "bps";
}

}  // namespace

void showFileDetails(AppState& state, DetailsPanel& panel, const PageOptions& options, modMP3Header& header,
                     FileSystem& files, std::size_t index) {
  state.displayed = state.txtpath;
  if (index >= state.File1.entries.size()) return;
  state.File1.current = static_cast<std::ptrdiff_t>(index);
  if (state.searching) return;
  state.Text4 = std::to_string(index + 1);

  const std::string_view name = state.File1.entries[index];
  if (options.ignoreUnderscoreAmpersand && hasRefusedCharacter(name)) {
    panel.Text1 = "Name Error";
    return;
  }
  panel.Text2 = name;
  panel.Text1 = addressText(name, options.advanced);

  const std::string path = joinPath(state.txtpath, name);
  // A file that vanished since the listing shows an empty size.
  const std::optional<std::uint64_t> length = files.fileLength(path);
  const std::string size = length ? std::to_string(*length) : std::string();

  state.lastTag = readtag(files, path);
  header.readheader(path);
  panel.Text10 = bitrateText(header.info().bitrate);
  panel.Text11 = header.info().frequency + "Hz";
  const std::optional<AudioFacts> audio = streamFacts(files, state.txtpath, name, options);
  if (audio) {
    panel.Text10 = std::to_string(audio->bitrateKbps) + "bps";
    panel.Text11 = std::to_string(audio->sampleRateHz) + "Hz";
  }

  // Without an ID3v1 tag the stream's tag fills the boxes, by the same rules.
  Id3v1Tag streamTag;
  if (!state.lastTag.hasTag && audio && audio->hasTextTag) streamTag = tagFromAudioFacts(*audio);
  const Id3v1Tag& tag = streamTag.hasTag ? streamTag : state.lastTag;
  panel.Check2 = tag.hasTag;
  panel.Text6 = tag.hasTag ? tag.artist : std::string();
  panel.Text7 = tag.hasTag ? tag.songTitle : std::string();
  panel.Text8 = tag.hasTag ? tag.album : std::string();
  panel.Text9 = tag.hasTag ? tag.year : std::string();
  panel.Text3 = size;
}

}  // namespace mp3tohtml
