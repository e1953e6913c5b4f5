#pragma once

namespace mp3tohtml {

class WorkerPool;

class FileSystem;
class Dialogs;
class Shell;
class Messages;
class Clock;
class PageFile;
class PageBatch;
class StreamFactsCache;

// The platform services one run of the windows works through; tests hand in fakes.
struct AppServices {
  FileSystem& files;
  Dialogs& dialogs;
  Shell& shell;
  Messages& messages;  // "Unexpected Error" and the notices
  Clock& clock;
  PageFile& page;
  PageFile* playlist = nullptr;             // index.m3u, written when playlists are on
  WorkerPool* pool = nullptr;               // a run's threads besides its own; none: it keeps one CPU busy
  PageBatch* batch = nullptr;               // the pages of a recursive run
  StreamFactsCache* streamFacts = nullptr;  // what streams were read as in earlier runs; none: all are read
};

}  // namespace mp3tohtml
