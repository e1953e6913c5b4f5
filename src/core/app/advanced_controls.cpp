/*
 * Tells which controls take input and checks the draft before it replaces the options in force.
 */
#include "app/advanced_controls.h"

#include "generator/link_address.h"

namespace mp3tohtml {

bool AdvancedControls::enabled(std::string_view name) const {
  if (name == "chkForce") return draft_.recursive;
  return true;
}

std::optional<std::string_view> AdvancedControls::accept(AdvancedOptions& inForce) const {
  // Only the prefix can be refused; the draft is then copied whole.
  if (!isValidLinkPrefix(draft_.linkPrefix)) return kInvalidLinkPrefixText;
  inForce = draft_;
  return std::nullopt;
}

}  // namespace mp3tohtml
