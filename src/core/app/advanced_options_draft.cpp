#include "app/advanced_options_draft.h"

#include "generator/link_address.h"

namespace mp3tohtml {

bool forceTakesInput(const AdvancedOptions& options) { return options.recursive; }

std::optional<std::string_view> AdvancedOptionsDraft::accept(AdvancedOptions& inForce) const {
  if (!isValidLinkPrefix(draft_.linkPrefix)) return kInvalidLinkPrefixText;
  inForce = draft_;
  return std::nullopt;
}

}  // namespace mp3tohtml
