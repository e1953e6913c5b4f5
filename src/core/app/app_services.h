#pragma once

namespace mp3tohtml {

class FileSystem;
class Dialogs;
class Shell;
class MessageBox;
class Clock;
class PageFile;
class NoticeBox;

// The platform services one run of the windows works through; tests hand in fakes.
struct AppServices {
  FileSystem& files;
  Dialogs& dialogs;
  Shell& shell;
  MessageBox& messages;
  Clock& clock;
  PageFile& page;
  NoticeBox& notices;
  PageFile* playlist = nullptr;  // index.m3u, written when playlists are on
};

}  // namespace mp3tohtml
