/*
 * Answers whether a control takes input by finding the enabling rule that lists it and reading
 * that rule's check box through the flag table.
 */
#include "app/option_controls.h"

#include <algorithm>

namespace mp3tohtml {

namespace {

bool flagValue(const PageOptions& options, std::string_view name) {
  for (const FlagControl& flag : kFlagControls) {
    if (flag.name == name) return options.*flag.field;
  }
  return false;
}

}  // namespace

bool controlEnabled(const PageOptions& options, std::string_view name) {
  if (name == "Option9") return false;
  for (const EnablingRule& rule : kEnablingRules) {
    if (std::find(rule.follows.begin(), rule.follows.end(), name) != rule.follows.end()) {
      return flagValue(options, rule.checkBox);
    }
  }
  // A control that no rule lists, such as Check1, stays enabled.
  return true;
}

}  // namespace mp3tohtml
