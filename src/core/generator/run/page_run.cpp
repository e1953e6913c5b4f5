#include "generator/run/page_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "generator/layout/page_layout.h"
#include "generator/link_address.h"
#include "generator/page_writer.h"
#include "generator/playlist_writer.h"
#include "generator/run/subdirectory_plan.h"
#include "listing/natural_order.h"
#include "ports/file_system.h"
#include "ports/page_batch.h"
#include "ports/page_file.h"
#include "ports/stream_facts_cache.h"

namespace mp3tohtml {

class PageRun::Run {
 public:
  Run(const PageRequest& request, PageServices& services)
      : request_(request), options_(request.options),
        run_(services.run), files_{services.files.page, options_.advanced.playlist ? services.files.playlist : nullptr},
        directory_(services.directory), progress_(services.progress),
        outputName_(request.outputName.empty() ? kDefaultPageName : request.outputName),
        modern_(options_.advanced.style == PageStyle::modern), page_(files_.page, encoding()),
        standardLinks_(linksAreStandard(options_.advanced)) {}

  // Checks the request and opens the page's files.
  std::optional<GenerationResult> begin() {
    progress_.pageBegun();
    result_.pagePath = joinPath(request_.directory, outputName_);
    if (!isValidLinkPrefix(options_.advanced.linkPrefix)) {
      return fail("link prefix " + std::string(kLinkPrefixRule));
    }

    if (options_.advanced.playlist && files_.playlist == nullptr) return fail("no file to write the playlist to");
    // The page would replace the playlist it links to.
    if (options_.advanced.playlist && outputName_ == kPlaylistName) {
      return fail(result_.pagePath + ": the page cannot take the playlist's name");
    }

    const IoStatus opened = files_.page.open(request_.directory, outputName_);
    if (!opened) return fail(opened.message);
    if (files_.playlist) {
      const IoStatus listOpened = files_.playlist->open(request_.directory, kPlaylistName);
      if (!listOpened) return fail(listOpened.message);
      playlist_.emplace(*files_.playlist);
    }
    progress_.pageOpened();
    return std::nullopt;
  }

  // Writes the page (and its playlist); handing it to the shell is the caller's.
  GenerationResult finish(const PageExtras& extras) {
    extras_ = &extras;
    addressPrefix_ = addressPrefixOf(options_.advanced, extras);
    const PageContext& context = context_.emplace(PageContext{
        request_, extras, outputName_, addressPrefix_, standardLinks_, encoding(),
        options_.advanced.playlist ? std::optional(addressPrefix_ + std::string(kPlaylistName)) : std::nullopt,
        run_.files, run_.clock, modern_ ? rowsAtMost() : 0});
    layout_ = modern_ ? makeModernLayout(context) : makeClassicLayout(context);

    layout_->writeOpening(page_);
    if (!page_.ok()) return fail(page_.error());
    walk();
    if (!page_.ok()) return fail(page_.error());
    layout_->writeClosing(page_);
    page_.flush();
    if (!page_.ok()) return fail(page_.error());
    // The playlist first, so that no page links to a playlist that is not there.
    if (playlist_) {
      playlist_->recognitionLine();
      playlist_->flush();
      if (!playlist_->ok()) return fail(playlist_->error());
      const IoStatus listCommitted = files_.playlist->commit();
      if (!listCommitted) return fail(listCommitted.message);
    }
    const IoStatus committed = files_.page.commit();
    if (!committed) return fail(committed.message);

    result_.written = true;
    result_.unchanged = changedFiles(files_).empty();
    result_.rows = rows_;
    result_.folders = folders_;
    result_.libraryTracks = std::move(libraryTracks_);
    return result_;
  }

 private:
  // An invalid prefix fails the run before anything is written; "/" stands in until then. The
  // modern page's addresses are relative to it unless a prefix says where the tree is served.
  static std::string addressPrefixOf(const AdvancedOptions& advanced, const PageExtras& extras) {
    if (!isValidLinkPrefix(advanced.linkPrefix)) return "/";
    if (advanced.style == PageStyle::modern && advanced.linkPrefix == "/") return "";
    return encodeLinkPrefix(advanced.linkPrefix, linksAreStandard(advanced)) + extras.relativeAddress;
  }

  std::size_t rowsAtMost() const {
    const NameList& listing = request_.listing;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < listing.size(); ++i) {
      if (!isSkippedEntry(listing[i], options_.skipPartial) && !isOwnFile(listing[i])) ++rows;
    }
    return rows;
  }

  PageEncoding encoding() const {
    return options_.advanced.utf8 || modern_ ? PageEncoding::utf8 : PageEncoding::windows1252;
  }

  void walk() {
    const NameList& names = modern_ ? readingOrder() : request_.listing;
    const FactsWanted wanted = layout_->factsWanted();
    // The cache is the runs' that read streams: a run that reads none makes none, and opens its
    // files as it always has. What it fetched of the directory outlasts the source's threads.
    const std::unique_ptr<DirectoryFactsCache> cached =
        wanted.audio && run_.streamFacts ? run_.streamFacts->directory(directory_.identity()) : nullptr;
    const FactsPlan plan{names,
                         wanted,
                         options_.skipPartial,
                         cached.get(),
                         [this] { return layout_->rowMaker(); },
                         [this](std::string_view name) {
                           return name == outputName_ || (options_.advanced.playlist && name == kPlaylistName) ||
                                  isCacheFile(name);
                         }};
    const std::unique_ptr<FactsSource> facts = run_.facts(directory_, plan);
    writeDirectoryRows();
    if (!page_.ok()) return;
    for (std::size_t p = 0; p < names.size(); ++p) {
      const std::size_t listed = modern_ ? listedAt_[p] : p;
      progress_.reached(listed);
      walkEntry(names[p], *facts, p);
      if (!page_.ok()) return;
      progress_.walked(listed, rows_);
    }
  }

  // The modern page's rows and its playlist are in the order a person reads the names, the same
  // as the page's Name sort; the listing's own order stays the classic page's.
  const NameList& readingOrder() {
    const NameList& listing = request_.listing;
    listedAt_.resize(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) listedAt_[i] = static_cast<std::uint32_t>(i);
    std::sort(listedAt_.begin(), listedAt_.end(),
              [&](std::uint32_t x, std::uint32_t y) { return naturalOrderLess(listing[x], listing[y]); });
    for (const std::uint32_t i : listedAt_) ordered_.add(listing[i]);
    return ordered_;
  }

  void walkEntry(std::string_view name, FactsSource& facts, std::size_t p) {
    if (isSkippedEntry(name, options_.skipPartial) || isOwnFile(name)) return;
    // A file that vanished since the listing gets no row and takes no number.
    const FileFacts& file = facts.at(p);
    if (!file.length) return;
    writeRow(name, file, facts.rowAt(p));
  }

  // With either option, watched, and always on the modern page, a page lists neither itself nor
  // its playlist (this run's, or one that a run wrote before under either name), nor the cache's
  // files, so that every run after the first writes the same page. The classic page lists all it
  // finds.
  bool isOwnFile(std::string_view name) const {
    const AdvancedOptions& advanced = options_.advanced;
    if (!advanced.recursive && !advanced.playlist && !modern_ && !request_.watched) return false;
    if (name == outputName_ || (advanced.playlist && name == kPlaylistName) || isCacheFile(name)) return true;
    if (name != kPlaylistName && name != kEarlierPlaylistName) return false;
    return judgeOwnership(directory_, name, kPlaylistRecognitionEnding) == Ownership::ours;
  }

  bool isCacheFile(std::string_view name) const {
    return run_.streamFacts && run_.streamFacts->isOwnFile(directory_.identity(), name);
  }

  void writeRow(std::string_view name, const FileFacts& file, const RowBytes& row) {
    ++rows_;
    progress_.rowWritten(name, file);
    layout_->writeFileRow(page_, file, row, rows_);
    libraryTracks_ += row.library;
    if (playlist_ && layout_->isPlayable(name)) addPlaylistEntry(name, file);
  }

  void writeDirectoryRows() {
    std::vector<std::string_view> directories(extras_->directories.begin(), extras_->directories.end());
    if (modern_) std::sort(directories.begin(), directories.end(), naturalOrderLess);
    for (const std::string_view name : directories) {
      std::string address = addressPrefix_;
      appendLinkSegment(address, name, standardLinks_);
      address += '/';
      appendLinkSegment(address, outputName_, standardLinks_);
      layout_->writeDirectoryRow(page_, name, address);
      ++folders_;
    }
  }

  void addPlaylistEntry(std::string_view name, const FileFacts& file) {
    const AudioFacts* audio = file.audio ? &*file.audio : nullptr;
    playlist_->entry(audio ? audio->durationSeconds : std::nullopt, playlistTitle(audio, name, entryTitle_), name);
  }

  GenerationResult fail(std::string reason) {
    abandonPage(files_);
    return failedPage(result_.pagePath, std::move(reason));
  }

  const PageRequest& request_;
  const PageOptions& options_;
  const PageExtras* extras_ = nullptr;
  const RunServices& run_;
  PageFiles files_;  // the playlist only when the page has one
  Directory& directory_;
  Progress& progress_;
  std::string_view outputName_;
  bool modern_;
  PageWriter page_;
  std::optional<PlaylistWriter> playlist_;
  std::string entryTitle_;
  bool standardLinks_;
  std::string addressPrefix_;  // encoded, empty or ending with "/": every address of the page starts with it
  std::optional<PageContext> context_;
  std::unique_ptr<PageLayout> layout_;
  NameList ordered_;                     // the modern page's listing, in its rows' order
  std::vector<std::uint32_t> listedAt_;  // where each of those is in the request's listing
  std::uint64_t rows_ = 0;
  std::uint64_t folders_ = 0;
  std::string libraryTracks_;
  GenerationResult result_;
};

PageRun::PageRun(const PageRequest& request, PageServices& services) : run_(std::make_unique<Run>(request, services)) {}

PageRun::~PageRun() = default;

std::optional<GenerationResult> PageRun::begin() { return run_->begin(); }

GenerationResult PageRun::finish(const PageExtras& extras) { return run_->finish(extras); }

GenerationResult failedPage(std::string pagePath, std::string reason) {
  GenerationResult result;
  result.pagePath = std::move(pagePath);
  result.error = std::move(reason);
  return result;
}

void abandonPage(const PageFiles& files) {
  files.page.abandon();
  if (files.playlist) files.playlist->abandon();
}

CommitGroup changedFiles(const PageFiles& files) {
  CommitGroup group;
  for (PageFile* file : {files.playlist, &files.page}) {
    if (file && !file->leftUnchanged()) group.push_back(file);
  }
  return group;
}

void commitPage(PageBatch& batch, const PageFiles& files, GenerationResult& result) {
  if (!result.written || result.unchanged) return;
  const std::vector<CommitGroup> groups{changedFiles(files)};
  const std::vector<IoStatus> placed = batch.commit(groups);
  if (placed.empty() || !placed.front()) {
    result = failedPage(std::move(result.pagePath),
                        placed.empty() ? "the page was not put in place" : placed.front().message);
  }
}

GenerationResult writeBatchedPage(const PageRequest& request, const PageExtras& extras, PageServices& services) {
  if (services.run.batch == nullptr) return writeOnePage(request, extras, services);
  PageBatch& batch = *services.run.batch;
  const std::unique_ptr<PageFile> page = batch.newFile(services.directory);
  const std::unique_ptr<PageFile> playlist =
      request.options.advanced.playlist ? batch.newFile(services.directory) : nullptr;
  const PageFiles files{*page, playlist.get()};
  PageServices batched{services.run, files, services.directory, services.progress};
  GenerationResult result = writeOnePage(request, extras, batched);
  if (!result.written || result.unchanged) return result;
  commitPage(batch, files, result);
  batch.settle();
  return result;
}

GenerationResult writeOnePage(const PageRequest& request, const PageExtras& extras, PageServices& services) {
  PageRun run(request, services);
  if (std::optional<GenerationResult> failed = run.begin()) return std::move(*failed);
  return run.finish(extras);
}

}  // namespace mp3tohtml
