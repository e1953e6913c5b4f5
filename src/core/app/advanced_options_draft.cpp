/*
 * Answers which advanced options apply under the current ones, and stores an edited draft only
 * once its link prefix passes.
 */
#include "app/advanced_options_draft.h"

#include "generator/link_address.h"

namespace mp3tohtml {

bool forceTakesInput(const AdvancedOptions& options) { return options.recursive; }

bool modernPageHasIt(const AdvancedOptions& options) { return options.style == PageStyle::modern; }

std::optional<std::string> AdvancedOptionsDraft::accept(AdvancedOptions& inForce) const {
  if (!isValidLinkPrefix(draft_.linkPrefix)) {
    // The command line's --link-prefix uses kLinkPrefixRule too, so its wording must fit both
    // messages.
    return "A link prefix " + std::string(kLinkPrefixRule) + ", for example / or /music/rock/.";
  }
  inForce = draft_;
  return std::nullopt;
}

}  // namespace mp3tohtml
