#include "app/details_panel.h"

#include <string_view>

#include "generator/escape_name.h"
#include "generator/facts_source.h"
#include "generator/link_address.h"
#include "metadata/audio_facts_tag.h"
#include "metadata/id3v1_reader.h"
#include "metadata/mp3_header.h"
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

std::string bitrateText(std::optional<int> kbps) {
  if (!kbps || !isStandardBitrate(*kbps)) return "Opps";
  return std::to_string(*kbps) + "bps";
}

std::string frequencyText(std::optional<int> hz) { return (hz ? std::to_string(*hz) : std::string()) + "Hz"; }

}  // namespace

void showFileDetails(AppState& state, DetailsPanel& panel, const PageOptions& options, HeaderReadings& header,
                     FileSystem& files, std::size_t index) {
  state.directoryShown = state.directory;
  if (index >= state.listing.entries.size()) return;
  state.listing.current = static_cast<std::ptrdiff_t>(index);
  if (state.busy) return;
  state.indexCount = index + 1;

  const std::string_view name = state.listing.entries[index];
  if (options.ignoreUnderscoreAmpersand && hasRefusedCharacter(name)) {
    panel.Text1 = "Name Error";
    return;
  }
  panel.Text2 = name;
  panel.Text1 = addressText(name, options.advanced);

  const std::string path = joinPath(state.directory, name);
  // A file that vanished since the listing shows an empty size.
  const std::optional<std::uint64_t> length = files.fileLength(path);
  const std::string size = length ? std::to_string(*length) : std::string();

  const Id3v1Tag fileTag = readtag(files, path);
  if (const std::optional<Mp3Header> read = readMp3Header(files, path)) header.take(*read);
  panel.Text10 = bitrateText(header.bitrateKbps);
  panel.Text11 = frequencyText(header.frequencyHz);
  const std::optional<AudioFacts> audio = streamFacts(files, state.directory, name, options);
  if (audio) {
    panel.Text10 = std::to_string(audio->bitrateKbps) + "bps";
    panel.Text11 = std::to_string(audio->sampleRateHz) + "Hz";
  }

  // Without an ID3v1 tag the stream's tag fills the boxes, by the same rules.
  Id3v1Tag streamTag;
  if (!fileTag.hasTag && audio && audio->hasTextTag) streamTag = tagFromAudioFacts(*audio);
  const Id3v1Tag& tag = streamTag.hasTag ? streamTag : fileTag;
  panel.Check2 = tag.hasTag;
  panel.Text6 = tag.hasTag ? tag.artist : std::string();
  panel.Text7 = tag.hasTag ? tag.songTitle : std::string();
  panel.Text8 = tag.hasTag ? tag.album : std::string();
  panel.Text9 = tag.hasTag ? tag.year : std::string();
  panel.Text3 = size;
}

}  // namespace mp3tohtml
