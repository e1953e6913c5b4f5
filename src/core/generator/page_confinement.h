#pragma once

#include <string_view>

#include "generator/generate_index_page.h"
#include "ports/page_batch.h"
#include "ports/page_file.h"

namespace mp3tohtml {

// Pages and playlists of a tree are written below its starting directory only, for as long as
// this lives, however the writing ends.
class PageConfinement {
 public:
  PageConfinement(GeneratorServices& services, std::string_view root) : services_(services) { confine(root); }
  ~PageConfinement() { confine(""); }
  PageConfinement(const PageConfinement&) = delete;
  PageConfinement& operator=(const PageConfinement&) = delete;

 private:
  void confine(std::string_view root) {
    services_.page.confineBelow(root);
    if (services_.playlist) services_.playlist->confineBelow(root);
    if (services_.batch) services_.batch->confineBelow(root);
  }
  GeneratorServices& services_;
};

}  // namespace mp3tohtml
