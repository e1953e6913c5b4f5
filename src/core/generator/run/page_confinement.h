#pragma once

#include <string_view>

#include "generator/run/generate_index_page.h"
#include "ports/page_batch.h"
#include "ports/page_file.h"

namespace mp3tohtml {

// Pages and playlists of a tree are written below its starting directory only, for as long as
// this lives, however the writing ends.
class PageConfinement {
 public:
  PageConfinement(const RunServices& run, const PageFiles& files, std::string_view root) : run_(run), files_(files) {
    confine(root);
  }
  ~PageConfinement() { confine(""); }
  PageConfinement(const PageConfinement&) = delete;
  PageConfinement& operator=(const PageConfinement&) = delete;

 private:
  void confine(std::string_view root) {
    files_.page.confineBelow(root);
    if (files_.playlist) files_.playlist->confineBelow(root);
    if (run_.batch) run_.batch->confineBelow(root);
  }
  const RunServices& run_;
  const PageFiles& files_;
};

}  // namespace mp3tohtml
