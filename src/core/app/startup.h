#pragma once

#include <string_view>

#include "app/app_state.h"
#include "options/page_options.h"

namespace mp3tohtml {

class Dialogs;
class FileSystem;

// The extensions every start-up appends to the options' list, in this order.
inline constexpr std::string_view kStartupExtensions[] = {"html", "htm", "shtml", "cgi", "xml"};

// Fills the state: default page texts, five more extensions, the directory chosen through the
// dialog (on the first start one cancel falls back to the user's homeDirectory), startupDone,
// the listing.
void runStartup(AppState& state, PageOptions& options, Dialogs& dialogs, FileSystem& files,
                std::string_view homeDirectory);

// The start-up of a window program given a directory (with its trailing "/"): the same, but
// that directory is taken without asking for one.
void runStartupIn(AppState& state, PageOptions& options, FileSystem& files, std::string_view directory);

// Lists the list's directory again; a listing that fails leaves the list empty. No entry is current after.
void rereadFileList(FileList& list, FileSystem& files);

// "refresh": the directory text shown again, then the list re-read.
void refreshFileList(AppState& state, FileSystem& files);

}  // namespace mp3tohtml
