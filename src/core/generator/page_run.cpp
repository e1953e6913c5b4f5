#include "generator/page_run.h"

#include <optional>
#include <span>

#include "generator/charset_line.h"
#include "generator/closing_lines.h"
#include "generator/directory_row.h"
#include "generator/fade_script.h"
#include "generator/file_row.h"
#include "generator/heading_line.h"
#include "generator/link_address.h"
#include "generator/page_writer.h"
#include "generator/playlist_writer.h"
#include "generator/popup_script.h"
#include "generator/start_line.h"
#include "generator/style_block.h"
#include "generator/subdirectory_plan.h"
#include "generator/table_key_row.h"
#include "metadata/audio_facts_tag.h"
#include "metadata/id3v1_reader.h"
#include "metadata/mp3_header.h"
#include "ports/clock.h"
#include "ports/file_system.h"
#include "ports/messages.h"
#include "ports/page_file.h"
#include "ports/shell.h"

namespace mp3tohtml {

namespace {

class Run {
 public:
  Run(const PageRequest& request, const PageExtras& extras, PageServices& services)
      : request_(request), options_(request.options), extras_(extras), services_(services.run),
        directory_(services.directory), progress_(services.progress), trace_(services.trace),
        outputName_(request.outputName.empty() ? kDefaultPageName : request.outputName),
        page_(services_.page, options_.advanced.utf8 ? PageEncoding::utf8 : PageEncoding::windows1252),
        addressPrefix_(linkPrefixOf(options_.advanced) + extras.relativeAddress) {}

  // Writes the page (and its playlist); handing it to the shell is the caller's.
  GenerationResult go() {
    trace_.stage = RunTrace::Stage::begun;
    result_.pagePath = joinPath(request_.directory, outputName_);
    if (!isValidLinkPrefix(options_.advanced.linkPrefix)) {
      return fail("link prefix " + std::string(kLinkPrefixRule));
    }

    if (options_.advanced.playlist && services_.playlist == nullptr) return fail("no file to write the playlist to");
    // The page would replace the playlist it links to.
    if (options_.advanced.playlist && outputName_ == kPlaylistName) {
      return fail(result_.pagePath + ": the page cannot take the playlist's name");
    }

    const IoStatus opened = services_.page.open(request_.directory, outputName_);
    if (!opened) return fail(opened.message);
    if (options_.advanced.playlist) {
      const IoStatus listOpened = services_.playlist->open(request_.directory, kPlaylistName);
      if (!listOpened) return fail(listOpened.message);
      playlist_.emplace(*services_.playlist);
    }
    trace_.stage = RunTrace::Stage::pageOpened;

    writePrologue();
    if (!page_.ok()) return fail(page_.error());
    walk();
    if (!page_.ok()) return fail(page_.error());
    writeClosing();
    page_.flush();
    if (!page_.ok()) return fail(page_.error());
    // The playlist first, so that no page links to a playlist that is not there.
    if (playlist_) {
      if (extras_.recognised) playlist_->recognitionLine();
      playlist_->flush();
      if (!playlist_->ok()) return fail(playlist_->error());
      const IoStatus listCommitted = services_.playlist->commit();
      if (!listCommitted) return fail(listCommitted.message);
    }
    const IoStatus committed = services_.page.commit();
    if (!committed) return fail(committed.message);

    result_.written = true;
    result_.rows = trace_.rows;
    return result_;
  }

 private:
  bool popups() const { return options_.javascriptEnabled && options_.additionalInfo; }

  // The stream is read for what the rows show of it, and for the playlist's lengths and titles.
  FactsWanted factsWanted() const {
    const bool rowsShowStream = options_.advanced.accurateInfo && (options_.includeBitrate || popups());
    return FactsWanted{options_.includeBitrate, popups(), rowsShowStream || options_.advanced.playlist};
  }

  // An invalid prefix fails the run before anything is written; "/" stands in until then.
  static std::string linkPrefixOf(const AdvancedOptions& advanced) {
    if (!isValidLinkPrefix(advanced.linkPrefix)) return "/";
    return encodeLinkPrefix(advanced.linkPrefix, advanced.standardLinks);
  }

  void writePrologue() {
    writeStartLine(page_, request_.texts);
    writeCharsetLine(page_, options_.advanced);
    writeBodyLine(page_, options_);
    if (popups()) writePopupScript(page_);
    if (options_.javascriptEnabled && (options_.fadeIn || options_.fadeOut)) writeFadeScript(page_);
    if (options_.cssLinks) writeStyleBlock(page_, options_);
    if (playlist_) {
      // "Play all" links as the rows do; the playlist's own entries are relative to it.
      writeHeadingLine(page_, request_.texts, addressPrefix_ + std::string(kPlaylistName));
    } else {
      writeHeadingLine(page_, request_.texts, std::nullopt);
    }
    if (options_.marqueeEnabled && options_.marqueePosition == MarqueePosition::top) writeTopMarquee(page_, options_);
    writeTableKeyRow(page_, options_);
  }

  void walk() {
    const NameList& names = request_.listing;
    const FactsPlan plan{names, factsWanted(), options_.ignoreUnderscoreAmpersand};
    const std::unique_ptr<FactsSource> facts = services_.facts(directory_, plan);
    builder_.setLinkAddress(addressPrefix_, options_.advanced.standardLinks);
    writeDirectoryRows();
    if (!page_.ok()) return;
    for (std::size_t p = 0; p < names.size(); ++p) {
      trace_.lastEntry = p;
      walkEntry(names[p], *facts, p);
      if (!page_.ok()) return;
      progress_.walked(p, trace_.rows);
    }
  }

  void walkEntry(std::string_view name, FactsSource& facts, std::size_t p) {
    if (isSkippedEntry(name, options_.ignoreUnderscoreAmpersand) || isOwnFile(name)) return;
    // A file that vanished since the listing gets no row and takes no number.
    const FileFacts& file = facts.at(p);
    if (!file.length) return;
    writeRow(name, file);
  }

  // With either option a page lists neither itself nor its playlist (this run's, or one that a
  // run wrote before under either name), so that every run after the first writes the same page.
  // The classic page lists all it finds.
  bool isOwnFile(std::string_view name) const {
    const AdvancedOptions& advanced = options_.advanced;
    if (!advanced.recursive && !advanced.playlist) return false;
    if (name == outputName_ || (advanced.playlist && name == kPlaylistName)) return true;
    if (name != kPlaylistName && name != kEarlierPlaylistName) return false;
    return judgeOwnership(directory_, name, kPlaylistRecognitionEnding) == Ownership::ours;
  }

  void writeRow(std::string_view name, const FileFacts& file) {
    RowFacts row;
    row.length = *file.length;
    // The stream's facts stand in for the classic readings only with accurate details on.
    const AudioFacts* audio = options_.advanced.accurateInfo && file.audio ? &*file.audio : nullptr;
    if (popups()) {
      tag_ = decodeId3v1Tag(*file.length, std::span<const std::uint8_t>(file.tail).first(file.tailCount));
      row.tag = &tag_;
      // An ID3v1 tag keeps its classic pop-up; without one the stream's tag fills the same fields.
      if (!tag_.hasTag && audio && audio->hasTextTag) {
        tag_ = tagFromAudioFacts(*audio);
      }
    }
    if (options_.includeBitrate) {
      // A file that could not be read tells nothing of its bitrate.
      if (file.opened) {
        const Mp3Header header = decodeMp3Header(file.head);
        trace_.header.take(header);
        row.bitrateKbps = header.bitrateKbps;
      }
      if (audio) {
        row.bitrateKbps = audio->bitrateKbps;
        row.bitrateMeasured = true;
      }
    }
    ++trace_.rows;
    const FileRow& built = builder_.build(name, trace_.rows, row, options_);
    trace_.comparedExtension = built.comparedExtension;
    page_.line(built.numberLine);
    page_.line(built.linkLine);
    if (playlist_ && isMp3Name(name)) addPlaylistEntry(name, file);
  }

  void writeClosing() {
    writeFooterLine(page_, request_.texts);
    if (options_.marqueeEnabled && options_.marqueePosition == MarqueePosition::bottom) {
      writeBottomMarquee(page_, options_);
    }
    if (options_.includeCreationTime) writeCreationLine(page_, services_.clock.now());
    writeEndLine(page_);
    if (extras_.recognised) page_.line(kRecognitionComment);
  }

  void writeDirectoryRows() {
    for (const std::string& name : extras_.directories) {
      std::string address = addressPrefix_;
      appendLinkSegment(address, name, options_.advanced.standardLinks);
      address += '/';
      appendLinkSegment(address, outputName_, options_.advanced.standardLinks);
      const FileRow row = buildDirectoryRow(name, address);
      page_.line(row.numberLine);
      page_.line(row.linkLine);
    }
  }

  void addPlaylistEntry(std::string_view name, const FileFacts& file) {
    const AudioFacts* audio = file.audio ? &*file.audio : nullptr;
    playlist_->entry(audio ? audio->durationSeconds : std::nullopt, playlistTitle(audio, name, entryTitle_), name);
  }

  GenerationResult fail(const std::string& reason) {
    services_.page.abandon();
    if (options_.advanced.playlist && services_.playlist) services_.playlist->abandon();
    services_.messages.unexpectedError(reason);
    result_.written = false;
    result_.rows = 0;
    result_.error = reason;
    return result_;
  }

  const PageRequest& request_;
  const PageOptions& options_;
  const PageExtras& extras_;
  GeneratorServices& services_;
  Directory& directory_;
  Progress& progress_;
  RunTrace& trace_;
  std::string_view outputName_;
  PageWriter page_;
  std::optional<PlaylistWriter> playlist_;
  std::string entryTitle_;
  std::string addressPrefix_;  // encoded, ends with "/": every address of the page starts with it
  FileRowBuilder builder_;
  Id3v1Tag tag_;  // the pop-up's fields of the row being built
  GenerationResult result_;
};

}  // namespace

GenerationResult writeOnePage(const PageRequest& request, const PageExtras& extras, PageServices& services) {
  Run run(request, extras, services);
  return run.go();
}

}  // namespace mp3tohtml
