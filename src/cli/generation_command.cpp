#include "cli/generation_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "cli/progress_line.h"
#include "cli/stream_reader.h"
#include "text/visible_text.h"
#include "generator/generate_index_page.h"
#include "generator/threaded_facts_source.h"
#include "metadata/mod_mp3_header.h"
#include "platform/posix/atomic_page_file.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/xdg_open_shell.h"
#include "ports/silent_services.h"

namespace mp3tohtml {

namespace {

// Paths hold names, and names whatever their makers put in them.
void printError(const std::string& reason) {
  std::fprintf(stderr, "Unexpected Error: %s\n", visibleText(reason).c_str());
}

void printWritten(const std::string& path, std::uint64_t rows) {
  std::printf("Wrote %s (%llu rows)\n", visibleText(path).c_str(), static_cast<unsigned long long>(rows));
}

}  // namespace

int runGenerationCommand(const CommandLine& line, Clock& clock) {
  PosixFileSystem files(streamReader());
  ListResult listed;
  try {
    listed = listFilesIn(files, line.directory);
  } catch (const ReadingStopped& stopped) {
    listed.error = stopped.what();
  }
  if (!listed.error.empty()) {
    printError(listed.error);
    return kExitFailed;
  }

  AppState state;
  state.txtpath = line.directory;
  state.File1.directory = line.directory;
  state.File1.entries = std::move(listed.names);
  state.texts = line.texts;
  state.Text5 = line.output;
  PageOptions options = line.options;

  modMP3Header header(files);
  AtomicPageFile page;
  AtomicPageFile playlist;
  SilentShell noShell;  // without --open the page is not handed to the desktop
  XdgOpenShell desktop;
  SilentMessages messages;  // the result carries the reason: printed once the progress line is gone
  GeneratorServices services{files, page, clock, line.open ? static_cast<Shell&>(desktop) : noShell, messages,
                             &playlist};
  ProgressLine progress(state, state.File1.entries.size());

  const GenerationResult result =
      generateIndexPage(state, options, header, services, progress, makeThreadedFactsSource);
  progress.finish();
  if (!result.written) {
    printError(result.error);
    return kExitFailed;
  }
  std::string shown = line.directory;
  if (shown.empty() || shown.back() != '/') shown += '/';
  shown += state.Text5;
  printWritten(shown, result.rows);
  for (const WrittenPage& below : result.subpages) printWritten(below.path, below.rows);
  for (const std::string& report : result.reports) std::fprintf(stderr, "mp3tohtml: %s\n", visibleText(report).c_str());
  return result.subdirectoryFailed ? kExitFailed : kExitWritten;
}

}  // namespace mp3tohtml
