#pragma once

#include <string_view>

#include "generator/run/generate_index_page.h"
#include "options/page_options.h"
#include "options/page_texts.h"

namespace mp3tohtml {

class ChangeSource;
class MonotonicClock;

// The pages a watch keeps current: those a run of the same options writes.
struct WatchRequest {
  std::string_view directory;
  const PageOptions& options;
  const PageTexts& texts;
  std::string_view outputName;  // empty stands for kDefaultPageName
};

// What a watch tells as it goes: a line for every page written, and every report of a page that
// was not.
class WatchReports {
 public:
  virtual ~WatchReports() = default;
  virtual void written(const WrittenPage& page) = 0;
  virtual void report(std::string_view line) = 0;
};

// What a watch works through beside the services of its pages.
struct WatchServices {
  ChangeSource& changes;
  MonotonicClock& clock;
  WatchReports& reports;
};

}  // namespace mp3tohtml
