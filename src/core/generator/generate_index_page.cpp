#include "generator/generate_index_page.h"

#include <new>

#include "generator/page_run.h"
#include "generator/page_tree.h"
#include "metadata/mod_mp3_header.h"
#include "ports/file_system.h"
#include "ports/page_file.h"
#include "ports/shell.h"
#include "ports/silent_services.h"

namespace mp3tohtml {

namespace {

// Pages and playlists of a tree are written below its starting directory only, for the length
// of the run, however it ends.
class Confinement {
 public:
  Confinement(GeneratorServices& services, std::string_view root) : services_(services) { confine(root); }
  ~Confinement() { confine(""); }
  Confinement(const Confinement&) = delete;
  Confinement& operator=(const Confinement&) = delete;

 private:
  void confine(std::string_view root) {
    services_.page.confineBelow(root);
    if (services_.playlist) services_.playlist->confineBelow(root);
  }
  GeneratorServices& services_;
};

GenerationResult writeTree(AppState& state, PageOptions& options, modMP3Header& header, GeneratorServices& services,
                           GenerationObserver& observer, Directory& directory, const FactsSourceFactory& makeFacts) {
  const Confinement confined(services, state.txtpath);
  PageTree tree(directory, state, options);
  const PageExtras top = tree.start();
  GenerationResult result = writeOnePage(state, options, header, services, observer, top, directory, makeFacts);
  if (!result.written) return result;

  // The pages below the starting one show no message box and go to no shell: the result's reports
  // tell what became of them.
  SilentShell noShell;
  SilentMessages noMessages;
  GenerationObserver unwatched;
  modMP3Header belowHeader(services.files);
  GeneratorServices below{services.files, services.page, services.clock, noShell, noMessages, services.playlist};
  tree.writeBelow([&](AppState& pageState, PageOptions& pageOptions, const PageExtras& extras, Directory& inside) {
    return writeOnePage(pageState, pageOptions, belowHeader, below, unwatched, extras, inside, makeFacts);
  });
  result.subpages = tree.written();
  result.reports = tree.reports();
  result.subdirectoryFailed = tree.failed();
  return result;
}

// The run's failure before anything was written: the old page stays, the message box tells.
GenerationResult notWritten(AppState& state, GeneratorServices& services, std::string reason) {
  services.page.abandon();
  if (services.playlist) services.playlist->abandon();
  services.messages.unexpectedError(reason);
  state.searching = false;
  GenerationResult result;
  result.pagePath = joinPath(state.txtpath, state.Text5.empty() ? std::string_view("index.html") : state.Text5);
  result.error = std::move(reason);
  return result;
}

GenerationResult writePages(AppState& state, PageOptions& options, modMP3Header& header, GeneratorServices& services,
                            GenerationObserver& observer, const FactsSourceFactory& makeFacts) {
  // The page's entries are read through the directory opened here, whatever its path names later.
  DirectoryOpening opened = services.files.openDirectory(state.txtpath);
  if (!opened.directory) return notWritten(state, services, std::move(opened.error));
  Directory& directory = *opened.directory;
  if (options.advanced.recursive) return writeTree(state, options, header, services, observer, directory, makeFacts);
  return writeOnePage(state, options, header, services, observer, PageExtras{}, directory, makeFacts);
}

}  // namespace

GenerationResult generateIndexPage(AppState& state, PageOptions& options, modMP3Header& header,
                                   GeneratorServices& services, GenerationObserver& observer,
                                   const FactsSourceFactory& makeFacts) {
  try {
    GenerationResult result = writePages(state, options, header, services, observer, makeFacts);
    if (!result.written) return result;
    services.shell.openFile(result.pagePath);
    state.searching = false;
    return result;
  } catch (const ReadingStopped& stopped) {
    // A page of rows that lost what they show must not replace a good one.
    return notWritten(state, services, stopped.what());
  } catch (const std::bad_alloc&) {
    // On the walk or on a thread gathering facts: the old page stays as when reading stops.
    return notWritten(state, services, "out of memory");
  } catch (...) {
    // A window's handler that threw: the old page and the busy flag come back.
    services.page.abandon();
    if (services.playlist) services.playlist->abandon();
    state.searching = false;
    throw;
  }
}

GenerationResult generateIndexPage(AppState& state, PageOptions& options, modMP3Header& header,
                                   GeneratorServices& services, GenerationObserver& observer) {
  return generateIndexPage(state, options, header, services, observer, makeSerialFactsSource);
}

}  // namespace mp3tohtml
