#include <optional>
#include <span>
#include <string>

#include "generator/facts/streams_ahead.h"
#include "generator/html_text.h"
#include "generator/layout/classic_frame.h"
#include "generator/layout/file_row.h"
#include "generator/layout/page_layout.h"
#include "generator/page_writer.h"
#include "metadata/id3v1_reader.h"
#include "metadata/mp3_header.h"
#include "metadata/stream_measure.h"
#include "metadata/unicode_tag.h"
#include "ports/clock.h"

namespace mp3tohtml {

namespace {

// The classic page, byte for byte, with what the advanced options add to it.
class ClassicLayout final : public PageLayout {
 public:
  explicit ClassicLayout(const PageContext& context)
      : context_(context), options_(context.request.options), texts_(context.request.texts) {}

  // The stream is read for what the rows show of it, and for the playlist's lengths and titles.
  FactsWanted factsWanted() const override { return FactsWanted{options_.bitrate, popups(), readsStreams(options_)}; }

  bool isPlayable(std::string_view name) const override { return isMp3Name(name); }

  void writeOpening(PageWriter& page) override {
    // "Play all" links as the rows do; the playlist's own entries are relative to it.
    writeClassicOpening(page, options_, texts_, context_.playlistAddress);
  }

  // No number, the name and "/" as the link text (escaped as a file's is), the address as given,
  // an empty size cell.
  void writeDirectoryRow(PageWriter& page, std::string_view name, std::string_view address) override {
    page.line("<TR><TD ALIGN=LEFT></TD><TD>");
    std::string link = "<a class=\"three\" HREF=\"";
    link += address;
    link += "\">";
    appendLinkText(link, name);
    link += "/</A> </TD><TD ALIGN=RIGHT></TD></TR>";
    page.line(link);
  }

  std::unique_ptr<RowMaker> rowMaker() const override { return std::make_unique<Rows>(*this); }

  void writeFileRow(PageWriter& page, const FileFacts&, const RowBytes& row, std::uint64_t number) override {
    writeNumberedRow(page, row, number);
  }

  void writeClosing(PageWriter& page) override {
    writeClassicClosing(page, options_, texts_, context_.clock, context_.extras.recognised);
  }

 private:
  bool popups() const { return options_.javascript && options_.id3Popup; }

  class Rows final : public RowMaker {
   public:
    explicit Rows(const ClassicLayout& layout) : layout_(layout), options_(layout.options_) {
      builder_.setLinkAddress(std::string(layout.context_.addressPrefix), layout.context_.standardLinks);
    }

    void build(std::string_view name, const FileFacts& file, RowBytes& out) override {
      RowFacts row;
      row.length = *file.length;
      // The stream's facts stand in for the classic readings only with accurate details on.
      const AudioFacts* audio = options_.advanced.accurateInfo && file.audio ? &*file.audio : nullptr;
      if (layout_.popups()) {
        const std::span<const std::uint8_t> tail = std::span<const std::uint8_t>(file.tail).first(file.tailCount);
        row.tag = &tag_;
        if (showsUnicodeTags(options_.advanced)) {
          tag_ = unicodeTag(tail, audio);
          row.unicodeTag = true;
        } else {
          tag_ = decodeId3v1Tag(*file.length, tail);
        }
      }
      if (options_.bitrate) {
        // A file that could not be read tells nothing of its bitrate.
        if (file.opened) row.bitrateKbps = decodeMp3Header(file.head).bitrateKbps;
        if (audio && audio->bitrateKbps > 0) {
          row.bitrateKbps = audio->bitrateKbps;
          row.bitrateMeasured = true;
        } else if (options_.advanced.accurateInfo) {
          // Accurate details invent no bitrate: a stream that could not be read shows one only
          // when its first bytes are a frame header.
          row.bitrateKbps =
              file.opened && file.headCount == file.head.size() ? frameHeaderKbps(file.head) : std::nullopt;
          row.bitrateMeasured = row.bitrateKbps.has_value();
        }
      }
      // Numbered 0, a single digit that the walk's number takes the place of.
      const FileRow& built = builder_.build(name, 0, row, options_);
      const std::string_view number = built.numberLine;
      const PageEncoding encoding = layout_.context_.encoding;
      out.bytes.clear();
      appendPageText(out.bytes, number.substr(0, built.numberAt), encoding);
      out.numberAt = out.bytes.size();
      appendPageLine(out.bytes, number.substr(built.numberAt + 1), encoding);
      appendPageLine(out.bytes, built.linkLine, encoding);
    }

   private:
    const ClassicLayout& layout_;
    const PageOptions& options_;
    FileRowBuilder builder_;
    Id3v1Tag tag_;  // the pop-up's fields of the row being built
  };

  const PageContext& context_;
  const PageOptions& options_;
  const PageTexts& texts_;
};

}  // namespace

std::unique_ptr<PageLayout> makeClassicLayout(const PageContext& context) {
  return std::make_unique<ClassicLayout>(context);
}

}  // namespace mp3tohtml
