#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/generation_command.h"
#include "cli/result_lines.h"
#include "cli/source_date_epoch.h"
#include "cli/usage_text.h"
#include "cli/watch_command.h"
#include "cli/window_launcher.h"
#include "options/version_text.h"
#include "platform/posix/descriptor_limit.h"
#include "platform/posix/display_presence.h"
#include "platform/posix/root_notice.h"
#include "platform/posix/strict_directory.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/usable_cpus.h"
#include "threads/workers.h"

using namespace mp3tohtml;

namespace {

int usageError(const std::string& message) {
  // A string view need not end in a null, so its length is passed as the precision, which printf
  // takes as an int.
  std::fprintf(stderr, "mp3tohtml: %s\n%.*s\n", message.c_str(), static_cast<int>(kHelpHint.size()), kHelpHint.data());
  return kExitUsage;
}

void print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

int run(int argc, char* argv[]) {
  const CommandLine line = parseCommandLine(argc, argv);
  switch (line.command) {
    case CliCommand::help: print(stdout, usageText()); return kExitWritten;
    case CliCommand::version: print(stdout, versionText("mp3tohtml")); return kExitWritten;
    case CliCommand::startWindows:
      if (!displayPresent()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(kNoDisplayMessage.size()), kNoDisplayMessage.data());
        return kExitFailed;
      }
      startWindowProgram();
      print(stderr, usageText());  // no window program to start
      return kExitUsage;
    case CliCommand::generate: break;
  }
  if (line.error != UsageError::none) return usageError(line.message);

  const SourceDateEpoch epoch = parseSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"));
  if (epoch.status == EpochStatus::malformed) {
    return usageError("SOURCE_DATE_EPOCH must be decimal digits (seconds since 1970) up to 253402300799");
  }
  noticeRootRun("mp3tohtml", stderr);
  std::optional<CheckedTopDirectory> strictTop;
  if (line.strictPath) {
    strictTop = checkTopDirectory(line.directory);
    if (strictTop->refusal) {
      printError(*strictTop->refusal);
      return kExitFailed;
    }
  }
  // Before any thread starts: under an address-space limit this also caps the malloc arenas and
  // the threads' stacks.
  // The run's own thread keeps one CPU busy, the pool's the others, and as many again wait for the
  // cache's reads meanwhile: a tree of 10,000 small directories read through a warm cache took a
  // tenth longer when its fetches ahead found no thread.
  const unsigned cpus = usableCpus();
  WorkerPool pool(cpus - 1, cpus - 1);
  std::unique_ptr<Clock> clock;
  if (epoch.status == EpochStatus::valid) {
    clock = std::make_unique<FixedUtcClock>(epoch.seconds);
  } else {
    clock = std::make_unique<SystemClock>();
  }
  const CheckedTopDirectory* checked = strictTop ? &*strictTop : nullptr;
  return line.watch ? runWatchCommand(line, *clock, pool, checked) : runGenerationCommand(line, *clock, pool, checked);
}

}  // namespace

int main(int argc, char* argv[]) {
  raiseDescriptorLimit();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Anywhere outside the page's run, which reports it itself: before the page is begun, or
    // while the result is printed.
    std::fputs("Unexpected Error: out of memory\n", stderr);
    return kExitFailed;
  }
}
