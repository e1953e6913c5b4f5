#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/clock_texts.h"
#include "generator/html_text.h"
#include "generator/layout/breadcrumb.h"
#include "generator/layout/file_row.h"
#include "generator/layout/modern_row.h"
#include "generator/layout/page_layout.h"
#include "generator/library_block.h"
#include "generator/link_address.h"
#include "generator/modern_assets.h"
#include "generator/page_writer.h"
#include "generator/run/subdirectory_plan.h"
#include "metadata/id3v1_texts.h"
#include "metadata/mp3_header.h"
#include "metadata/stream_measure.h"
#include "options/version_text.h"
#include "ports/clock.h"
#include "text/ascii_case.h"
#include "text/base64.h"
#include "text/sha256.h"

namespace mp3tohtml {

namespace {

// What the columns' table decides of the style: numbers to the right, and each column left out
// below its width, the widest first.
std::string columnStyle() {
  std::vector<std::string_view> numbers;
  std::map<int, std::vector<std::string_view>, std::greater<>> folds;
  for (const ModernColumn& column : modernColumns()) {
    if (column.kind == ColumnKind::number) numbers.push_back(column.key);
    if (column.foldsBelow > 0) folds[column.foldsBelow].push_back(column.key);
  }
  const auto rule = [](const std::vector<std::string_view>& keys, std::string_view indent, std::string_view body) {
    std::string text;
    for (const std::string_view key : keys) {
      text += text.empty() ? "" : ",\n";
      text += indent;
      text += ".c-";
      text += key;
    }
    return text + " {\n" + std::string(body) + std::string(indent) + "}\n";
  };
  std::string style = "\n" + rule(numbers, "", "  text-align: right;\n  white-space: nowrap;\n");
  for (const auto& [width, keys] : folds) {
    style += "\n@media (max-width: " + std::to_string(width) + "px) {\n";
    style += rule(keys, "  ", "    display: none;\n") + "}\n";
  }
  return style;
}

const std::string& pageStyle() {
  static const std::string style = std::string(kModernStyle) + columnStyle();
  return style;
}

// The policy allows the page's own script and style by their hashes, and audio and pictures from
// the page's own origin (and the empty icon that keeps a browser from asking the server's root
// for one): nothing else runs, and nothing is fetched from elsewhere.
std::string hashSource(std::string_view bytes) { return "'sha256-" + base64(sha256(bytes)) + "'"; }

// A page of more rows than this carries them as data too, and the script draws those in view: a
// browser takes about 5 us a node to parse a table, and a row is 25 of them. Up to here the rows
// are the page's own markup, which the browser's find in page searches.
constexpr std::size_t kMarkupRowsAtMost = 5000;

// Placed before the rows of such a page: once the script has started, what follows up to the end
// of the "noscript" is one text, never parsed as rows. Without the script, or with it refused,
// the rows are the table's as on any page.
constexpr std::string_view kRowsWriter =
    R"(if(document.documentElement.dataset.draws==="rows")document.write('</table><noscript id="written-rows">'))";

std::string securityPolicy(bool script, bool drawnRows) {
  static const std::string scriptSource = hashSource(kModernScript);
  static const std::string writerSource = hashSource(kRowsWriter);
  static const std::string styleSource = hashSource(pageStyle());
  std::string policy = "default-src 'none'; ";
  if (script) policy += "script-src " + scriptSource + (drawnRows ? " " + writerSource : "") + "; ";
  policy +=
      "style-src " + styleSource + "; img-src 'self' data:; media-src 'self'; base-uri 'none'; form-action 'none'";
  return policy;
}

// The cover pictures a directory is known to hold, in the order looked for, in any case.
constexpr std::array<std::string_view, 6> kCoverNames = {"cover.jpg",  "cover.png", "folder.jpg",
                                                         "folder.png", "front.jpg", "front.png"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::optional<std::string_view> coverOf(const NameList& listing) {
  for (const std::string_view wanted : kCoverNames) {
    for (std::size_t i = 0; i < listing.size(); ++i) {
      if (equalsIgnoringCase(listing[i], wanted)) return listing[i];
    }
  }
  return std::nullopt;
}

// The last component of a resolved path: "music" of "/srv/music".
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() == 1) return path;
  return path.substr(slash + 1);
}

// The modern page: a document of its own in UTF-8, the same rows as the classic page in the order
// a person reads their names, with tags and stream facts for every MP3.
class ModernLayout final : public PageLayout {
 public:
  explicit ModernLayout(const PageContext& context)
      : context_(context), options_(context.request.options), texts_(context.request.texts),
        script_(options_.javascript), drawnRows_(script_ && context.rowsAtMost > kMarkupRowsAtMost),
        tracksBelow_(hasTracks(context.extras.library)), rows_(std::string(context.addressPrefix), script_) {
    if (const std::optional<std::string_view> cover = coverOf(context.request.listing)) {
      cover_ = context.addressPrefix;
      appendLinkSegment(cover_, *cover, true);
    }
  }

  // Everything the columns show: the stream read by TagLib, and the classic readings (the tag at
  // the end, the first four bytes) for a file it cannot read.
  FactsWanted factsWanted() const override { return FactsWanted{true, true, true, AudioNames::mp3Extension}; }

  bool isPlayable(std::string_view name) const override { return hasMp3Extension(name); }

  void writeOpening(PageWriter& page) override {
    const PageTexts defaults;
    const std::string directoryName = shownDirectoryName();
    page.line("<!DOCTYPE html>");
    page.line(R"(<html lang="en">)");
    page.line("<head>");
    page.line(R"(<meta charset="utf-8">)");
    page.line(R"(<meta name="viewport" content="width=device-width, initial-scale=1">)");
    page.line(R"(<meta http-equiv="Content-Security-Policy" content=")" + securityPolicy(script_, drawnRows_) + "\">");
    page.line(R"(<meta name="color-scheme" content="light dark">)");
    // Without an icon of its own a browser asks the server's root for one: the cover, or none.
    page.line(R"(<link rel="icon" href=")" + (cover_.empty() ? std::string("data:,") : cover_) + "\">");
    // The owner's texts go in as given, as on the classic page; the default ones give way to the
    // directory's name.
    const bool ownTitle = !texts_.title.empty() && texts_.title != defaults.title;
    page.line("<title>" + (ownTitle ? texts_.title : directoryName) + "</title>");
    page.line("<style>" + pageStyle() + "</style>");
    // In the head, so that the rows are laid out as the script shows them from the first on.
    if (script_) page.line("<script>" + std::string(kModernScript) + "</script>");
    page.line("</head>");
    page.line("<body>");

    page.line("<header>");
    if (!cover_.empty()) page.line(R"(<img class="cover" src=")" + cover_ + R"(" alt="Cover">)");
    page.line(R"(<div class="titles">)");
    if (context_.extras.recognised) {
      std::string encodedPrefix;
      if (!context_.addressPrefix.empty()) encodedPrefix = encodeLinkPrefix(options_.advanced.linkPrefix, true);
      page.line(breadcrumbLine(context_.extras.trail, encodedPrefix, context_.outputName));
    }
    const bool ownHeading = !texts_.head.empty() && texts_.head != defaults.head;
    page.line("<h1>" + (ownHeading ? texts_.head : directoryName) + "</h1>");
    page.line("</div>");
    if (script_)
      page.line(R"(<button type="button" id="theme" class="js-only" aria-pressed="false">Dark mode</button>)");
    page.line("</header>");

    page.line("<main>");
    if (script_) {
      page.line(R"(<div class="tools js-only">)");
      page.line(R"(<label for="filter">Filter</label>)");
      page.line(R"(<input type="search" id="filter" autocomplete="off" placeholder="Name, artist, title or album">)");
      if (context_.extras.recognised) writeScopes(page);
      page.line(R"(<p class="count" id="count" aria-live="polite"></p>)");
      page.line("</div>");
    }
    page.line(R"(<table id="files">)");
    page.line(headerRow());
    if (!context_.extras.directories.empty()) {
      page.line(R"(<tbody id="dirs">)");
      directoriesOpen_ = true;
    }
  }

  void writeDirectoryRow(PageWriter& page, std::string_view name, std::string_view address) override {
    page.line(rows_.directoryRow(name, address));
  }

  std::unique_ptr<RowMaker> rowMaker() const override { return std::make_unique<Rows>(*this); }

  void writeFileRow(PageWriter& page, const FileFacts&, const RowBytes& row, std::uint64_t number) override {
    openFileRows(page);
    writeNumberedRow(page, row, number);
    if (!drawnRows_) return;
    data_ += data_.empty() ? "\r\n" : ",\r\n";
    data_ += row.data;
  }

  void writeClosing(PageWriter& page) override {
    openFileRows(page);
    page.line("</tbody>");
    page.line("</table>");
    if (drawnRows_) {
      page.line("</noscript>");
      page.encoded(R"(<script type="application/json" id="rows-data">{"keys":)");
      page.encoded(kModernDataKeys);
      page.encoded(R"(,"rows":[)");
      page.encoded(data_);
      page.line("]}</script>");
      data_ = std::string();
    }
    if (script_) writeLibrary(page);
    if (script_ && context_.extras.recognised) writeFound(page);
    page.line("</main>");
    page.line("<footer>");
    if (!texts_.foot.empty()) page.line("<p>" + footerText() + "</p>");
    if (options_.creationTime) {
      // In UTC and in the table's form, as the visitor's zone is not known when it is written.
      const DateTime when = context_.clock.utcNow();
      std::string line = "<p>Created ";
      appendShownUtcTime(line, UtcMinute{when.year, when.month, when.day, when.hour, when.minute});
      line += "</p>";
      page.timeLine(line);
    }
    page.line("</footer>");
    writePlayer(page);
    page.line("</body>");
    page.line("</html>");
    // Whatever the run: a later recursive run tells it from a page written by hand.
    page.line(kRecognitionComment);
  }

 private:
  std::string shownDirectoryName() const {
    std::string name;
    appendNameText(name, lastComponent(context_.files.resolvedPath(context_.request.directory)));
    return name;
  }

  // Every page of a tree takes its tracks to the libraries of the pages above; the top's go to none.
  bool tracksGoAbove() const { return script_ && options_.advanced.recursive && !context_.extras.trail.empty(); }

  void writeLibrary(PageWriter& page) const {
    const PageExtras& extras = context_.extras;
    const std::string tree =
        extras.treeId.empty() ? libraryTreeId(context_.files.resolvedPath(context_.request.directory)) : extras.treeId;
    // With a link prefix every address of the page is whole, the way up too.
    const bool absolute = !context_.addressPrefix.empty();
    std::string top;
    if (absolute) {
      top = encodeLinkPrefix(options_.advanced.linkPrefix, true);
    } else {
      for (std::size_t i = 0; i < extras.trail.size(); ++i) top += "../";
    }
    std::string pageName;
    appendLinkSegment(pageName, context_.outputName, true);
    top += pageName;
    writeLibraryBlock(page, LibraryHead{tree, top, pageName, absolute}, extras.library);
  }

  // The classic credit and its placeholder link give way to this program's name and version.
  std::string footerText() const {
    if (texts_.foot != defaultFooter()) return texts_.foot;
    std::string foot = "mp3tohtml ";
    foot += programVersion();
    return foot;
  }

  // Each header names its column's key and kind once for the script, which finds the cells by
  // the key and sorts by the kind.
  std::string headerRow() const {
    static constexpr std::array<std::string_view, 3> kKinds = {"play", "text", "number"};
    std::string line = "<thead><tr>";
    for (const ModernColumn& column : modernColumns()) {
      line += R"(<th scope="col" class="c-)";
      line += column.key;
      line += R"(" data-kind=")";
      line += kKinds[static_cast<std::size_t>(column.kind)];
      line += '"';
      // The order as written, until the visitor sorts.
      if (column.key == "n") line += R"( aria-sort="ascending")";
      line += '>';
      // The script makes a sorting column's heading its button: with scripts off it stays a heading.
      if (column.kind == ColumnKind::play) {
        line += R"(<span class="sr">)";
        line += column.heading;
        line += "</span>";
      } else {
        line += column.heading;
      }
      line += "</th>";
    }
    line += "</tr></thead>";
    return line;
  }

  static bool hasTracks(const PageLibrary* library) {
    if (!library) return false;
    const auto& folders = library->folders();
    return std::any_of(folders.begin(), folders.end(), [](const LibraryFolder& f) { return !f.tracks.empty(); });
  }

  // Where the filter looks, on a page of a tree: the whole library is the top page's below. A
  // choice that would find nothing more than this folder's rows is not offered.
  void writeScopes(PageWriter& page) const {
    const bool above = !context_.extras.trail.empty();
    if (!tracksBelow_ && !above) return;
    page.line(R"(<span class="scope"><label for="scope">In</label>)");
    page.line(R"(<select id="scope" autocomplete="off">)");
    page.line(R"(<option value="here">This folder</option>)");
    if (tracksBelow_) page.line(R"(<option value="below">Everything below</option>)");
    if (above) page.line(R"(<option value="all">Whole library</option>)");
    page.line("</select></span>");
  }

  // What a search of the folders below finds: the script draws its rows from the library.
  static void writeFound(PageWriter& page) {
    page.line(R"(<section id="found" class="found js-only" aria-labelledby="found-heading" hidden>)");
    page.line(R"(<h2 id="found-heading">In the folders below</h2>)");
    page.line(R"(<table id="found-table"><thead><tr><th scope="col" class="c-play"><span class="sr">Play</span></th>)"
              R"(<th scope="col" class="c-name">Title</th><th scope="col" class="c-artist">Artist</th>)"
              R"(<th scope="col" class="c-album">Album</th><th scope="col" class="c-length">Length</th>)"
              R"(<th scope="col" class="c-folder">Folder</th></tr></thead><tbody id="found-rows"></tbody></table>)");
    page.line(R"(<button type="button" id="more" hidden>Show more</button>)");
    page.line("</section>");
  }

  void openFileRows(PageWriter& page) {
    if (fileRowsOpen_) return;
    if (directoriesOpen_) page.line("</tbody>");
    if (drawnRows_) page.line("<script>" + std::string(kRowsWriter) + "</script>");
    page.line(R"(<tbody id="rows">)");
    fileRowsOpen_ = true;
  }

  void writePlayer(PageWriter& page) {
    const bool playlist = context_.playlistAddress.has_value();
    if (!script_ && !playlist) return;
    page.line(playlist ? R"(<section class="player" aria-label="Player">)"
                       : R"(<section class="player js-only" aria-label="Player">)");
    if (script_) {
      page.line(R"(<p class="now" id="now" aria-live="polite"></p>)");
      // Offers the script fills in from the page's own tracks: where the visitor left off, and the
      // moment a link names.
      page.line(R"(<button type="button" id="resume" class="js-only offer" hidden></button>)");
      page.line(R"(<button type="button" id="play-from" class="js-only offer" hidden></button>)");
      page.line(R"(<button type="button" id="play-all" class="js-only">Play all</button>)");
      // A page of a tree plays the folders below it too, from its library.
      if (tracksBelow_) {
        page.line(R"(<button type="button" id="play-below" class="js-only">Play everything below</button>)");
        page.line(R"(<button type="button" id="shuffle-below" class="js-only">Shuffle everything below</button>)");
      }
    }
    if (playlist) {
      std::string line = R"(<a href=")";
      line += *context_.playlistAddress;
      line += R"(" download>Download playlist</a>)";
      page.line(line);
    }
    if (script_) {
      page.line(R"(<button type="button" id="previous" class="js-only">Previous</button>)");
      page.line(R"(<button type="button" id="next" class="js-only">Next</button>)");
      page.line(R"(<button type="button" id="shuffle" class="js-only" aria-pressed="false">Shuffle</button>)");
      page.line(R"(<audio id="audio" class="js-only" controls preload="none"></audio>)");
      page.line(R"(<button type="button" id="copy-link" class="js-only" hidden>Copy link</button>)");
      // Where the clipboard cannot be written, the link waits here, selected, to be copied by hand.
      page.line(R"(<p class="share js-only" id="share" hidden><label for="link">Press Ctrl+C</label> )"
                R"(<input type="text" id="link" readonly></p>)");
      page.line(R"(<p class="copied js-only" id="copied" role="status"></p>)");
    }
    page.line("</section>");
  }

  class Rows final : public RowMaker {
   public:
    explicit Rows(const ModernLayout& layout)
        : rows_(std::string(layout.context_.addressPrefix), layout.script_), encoding_(layout.context_.encoding),
          data_(layout.drawnRows_), addressPrefix_(layout.context_.addressPrefix), library_(layout.tracksGoAbove()) {}

    void build(std::string_view name, const FileFacts& file, RowBytes& out) override {
      ModernRowFacts row;
      row.bytes = *file.length;
      row.modified = file.modified;
      if (hasMp3Extension(name)) fillMp3Facts(file, row);
      // Numbered 0, a single digit that the walk's number takes the place of.
      const std::string_view line = rows_.fileRow(name, 0, row);
      out.bytes.clear();
      appendPageText(out.bytes, line.substr(0, rows_.numberAt()), encoding_);
      out.numberAt = out.bytes.size();
      appendPageLine(out.bytes, line.substr(rows_.numberAt() + 1), encoding_);
      if (data_) out.data = rows_.dataRow(name, row);
      out.library.clear();
      if (library_ && row.playable) addToLibrary(name, row, out.library);
    }

   private:
    void addToLibrary(std::string_view name, const ModernRowFacts& row, std::string& out) {
      href_.assign(addressPrefix_);
      appendLinkSegment(href_, name, true);
      appendLibraryTrack(out,
                         LibraryTrack{href_, name, row.title, row.artist, row.album, row.year, row.genre, row.seconds});
    }

    void fillMp3Facts(const FileFacts& file, ModernRowFacts& row) {
      row.playable = true;
      if (file.audio) {
        const AudioFacts& audio = *file.audio;
        row.artist = audio.artist;
        row.title = audio.title;
        row.album = audio.album;
        row.year = audio.year;
        row.genre = audio.genre;
        if (audio.bitrateKbps > 0) {
          row.seconds = audio.durationSeconds;
          row.bitrateKbps = audio.bitrateKbps;
          return;
        }
      } else if (file.tailCount == file.tail.size()) {
        // What TagLib could not read: the tag at the end, as the classic page reads it.
        if (std::optional<Id3v1Texts> texts = readId3v1Texts(file.tail)) {
          fallback_ = std::move(*texts);
          row.artist = fallback_.artist;
          row.title = fallback_.title;
          row.album = fallback_.album;
          row.year = fallback_.year;
        }
      }
      // A stream that could not be read: the first four bytes' bitrate when they are a frame
      // header, and none from bytes that are not (a text, a WAV, a bare tag).
      if (file.opened && file.headCount == file.head.size()) row.bitrateKbps = frameHeaderKbps(file.head);
    }

    ModernRowBuilder rows_;
    PageEncoding encoding_;
    bool data_;  // the page's rows are drawn from data
    std::string_view addressPrefix_;
    bool library_;
    std::string href_;
    Id3v1Texts fallback_;  // the texts of the row being built, when TagLib could not read its file
  };

  const PageContext& context_;
  const PageOptions& options_;
  const PageTexts& texts_;
  bool script_;
  bool drawnRows_;         // the script draws the rows in view from the rows' data
  bool tracksBelow_;       // the library holds a track of a folder below
  ModernRowBuilder rows_;  // the directories'
  std::string cover_;      // the cover picture's address, when the directory has one
  bool directoriesOpen_ = false;
  bool fileRowsOpen_ = false;
  std::string data_;  // the rows' data, when drawn: each row's, as the walk writes it
};

}  // namespace

std::unique_ptr<PageLayout> makeModernLayout(const PageContext& context) {
  return std::make_unique<ModernLayout>(context);
}

}  // namespace mp3tohtml
