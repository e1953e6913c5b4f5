#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "options/advanced_options.h"

namespace mp3tohtml {

// Replacing foreign pages only means something in a recursive run; the value is kept either way.
bool forceTakesInput(const AdvancedOptions& options);

// A modern page always has standard links, UTF-8 and accurate audio info: their boxes show them on
// and take no input then, while the draft keeps their values for the classic page.
bool modernPageHasIt(const AdvancedOptions& options);

// The advanced options window's logic: it edits a draft of the options in force, which OK stores
// and Cancel (or the close box) drops.
class AdvancedOptionsDraft {
 public:
  explicit AdvancedOptionsDraft(const AdvancedOptions& inForce) : draft_(inForce) {}

  const AdvancedOptions& options() const { return draft_; }
  void set(bool AdvancedOptions::*field, bool on) { draft_.*field = on; }
  void set(std::string AdvancedOptions::*field, std::string_view text) { draft_.*field = text; }
  void choose(void (*turnOn)(AdvancedOptions&)) { turnOn(draft_); }

  // OK: the draft becomes the options in force, or, with a prefix no link can start with, the
  // text that says why and nothing is stored.
  std::optional<std::string> accept(AdvancedOptions& inForce) const;

 private:
  AdvancedOptions draft_;
};

}  // namespace mp3tohtml
