#include "app/details_panel.h"

#include <span>
#include <string_view>

#include "generator/escape_name.h"
#include "generator/facts/facts_source.h"
#include "generator/link_address.h"
#include "metadata/id3v1_reader.h"
#include "metadata/mp3_header.h"
#include "metadata/unicode_tag.h"
#include "ports/file_system.h"

namespace mp3tohtml {

namespace {

bool hasRefusedCharacter(std::string_view name) {
  // Every character counts, not only the first (the page's skip rule looks at the first alone).
  return name.find_first_of("_&") != std::string_view::npos;
}

// The classic panel shows "/" and the name without "&" escaped; once the page's links differ
// from that, it shows the address the page links to.
std::string linkAddressOf(std::string_view name, const AdvancedOptions& advanced) {
  if (!advanced.standardLinks && advanced.linkPrefix == "/") return "/" + escapeName(name, false);
  std::string_view prefix = advanced.linkPrefix;
  if (!isValidLinkPrefix(prefix)) prefix = "/";  // no page is written with it
  std::string address = encodeLinkPrefix(prefix, advanced.standardLinks);
  appendLinkSegment(address, name, advanced.standardLinks);
  return address;
}

// The facts the page would read of the file, with the stream when accurate details are on.
// Short of descriptors or memory the panel writes nothing and shows what it can: the classic
// readings when only the stream could not be read, else those of a file that cannot be read.
FileFacts readFile(FileSystem& files, const std::string& directory, std::string_view name, const PageOptions& options) {
  FactsWanted wanted{true, true, options.advanced.accurateInfo};
  wanted = wantedFor(wanted, name);
  try {
    const DirectoryOpening opened = files.openDirectory(directory);
    if (!opened.directory) return FileFacts{};
    try {
      return opened.directory->readFacts(name, wanted);
    } catch (const ReadingStopped&) {
      if (!wanted.audio) throw;
      wanted.audio = false;
      return opened.directory->readFacts(name, wanted);
    }
  } catch (const ReadingStopped&) {
    return FileFacts{};
  }
}

}  // namespace

std::string addressBoxText(const DetailsPanel& panel) { return panel.nameRefused ? "Name Error" : panel.address; }

std::string sizeBoxText(const DetailsPanel& panel) { return panel.size ? std::to_string(*panel.size) : std::string(); }

std::string bitrateBoxText(const DetailsPanel& panel) {
  if (!panel.readingsShown) return std::string();
  if (!panel.bitrateKbps) return "Opps";
  return std::to_string(*panel.bitrateKbps) + "bps";
}

std::string frequencyBoxText(const DetailsPanel& panel) {
  if (!panel.readingsShown) return std::string();
  return (panel.frequencyHz ? std::to_string(*panel.frequencyHz) : std::string()) + "Hz";
}

void showFileDetails(AppState& state, DetailsPanel& panel, const PageOptions& options, HeaderReadings& header,
                     FileSystem& files, std::size_t index) {
  state.directoryShown = state.directory;
  if (index >= state.listing.entries.size()) return;
  state.listing.current = static_cast<std::ptrdiff_t>(index);
  if (state.busy) return;
  state.indexCount = index + 1;

  const std::string_view name = state.listing.entries[index];
  if (options.skipPartial && hasRefusedCharacter(name)) {
    panel.nameRefused = true;
    return;
  }
  panel.nameRefused = false;
  panel.name = name;
  panel.address = linkAddressOf(name, options.advanced);

  const FileFacts file = readFile(files, state.directory, name, options);
  // A file that vanished since the listing shows an empty size; one that cannot be read leaves
  // the header readings as an earlier file left them.
  panel.size = file.length;
  const Id3v1Tag fileTag =
      decodeId3v1Tag(file.length.value_or(0), std::span<const std::uint8_t>(file.tail).first(file.tailCount));
  if (file.opened) header.take(decodeMp3Header(file.head));
  panel.readingsShown = true;
  panel.bitrateKbps = header.bitrateKbps && isStandardBitrate(*header.bitrateKbps) ? header.bitrateKbps : std::nullopt;
  panel.frequencyHz = header.frequencyHz;
  const std::optional<AudioFacts>& audio = file.audio;
  if (audio && audio->bitrateKbps > 0) {
    panel.bitrateKbps = audio->bitrateKbps;
    panel.frequencyHz = audio->sampleRateHz;
  }

  // The boxes show the fields as the page's pop-up does.
  const Id3v1Tag tag =
      showsUnicodeTags(options.advanced)
          ? unicodeTag(std::span<const std::uint8_t>(file.tail).first(file.tailCount), audio ? &*audio : nullptr)
          : fileTag;
  panel.hasTag = tag.hasTag;
  panel.artist = tag.hasTag ? tag.artist : std::string();
  panel.title = tag.hasTag ? tag.songTitle : std::string();
  panel.album = tag.hasTag ? tag.album : std::string();
  panel.year = tag.hasTag ? tag.year : std::string();
}

}  // namespace mp3tohtml
