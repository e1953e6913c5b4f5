#pragma once

namespace mp3tohtml {

class FileSystem;
class Dialogs;
class Shell;
class Messages;
class Clock;
class PageFile;

// The platform services one run of the windows works through; tests hand in fakes.
struct AppServices {
  FileSystem& files;
  Dialogs& dialogs;
  Shell& shell;
  Messages& messages;  // "Unexpected Error" and the notices
  Clock& clock;
  PageFile& page;
  PageFile* playlist = nullptr;  // index.m3u, written when playlists are on
};

}  // namespace mp3tohtml
