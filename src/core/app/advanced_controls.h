#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "options/advanced_options.h"

namespace mp3tohtml {

// Which check box of the advanced options window feeds which field.
struct AdvancedFlagControl {
  std::string_view name;
  bool AdvancedOptions::*field;
};

inline constexpr std::array<AdvancedFlagControl, 6> kAdvancedFlagControls = {{
    {"chkStandardLinks", &AdvancedOptions::standardLinks},
    {"chkUtf8", &AdvancedOptions::utf8},
    {"chkAccurateInfo", &AdvancedOptions::accurateInfo},
    {"chkPlaylist", &AdvancedOptions::playlist},
    {"chkRecursive", &AdvancedOptions::recursive},
    {"chkForce", &AdvancedOptions::force},
}};

inline constexpr std::string_view kLinkPrefixControl = "txtLinkPrefix";

inline constexpr std::string_view kInvalidLinkPrefixText =
    "A link prefix starts and ends with \"/\" and has no empty part (\"//\"), for example / or /music/rock/.";

// The advanced options window's logic: it edits a draft of the options in force, which OK stores
// and Cancel (or the close box) drops.
class AdvancedControls {
 public:
  explicit AdvancedControls(const AdvancedOptions& inForce) : draft_(inForce) {}

  const AdvancedOptions& draft() const { return draft_; }
  bool flag(const AdvancedFlagControl& control) const { return draft_.*control.field; }
  void setFlag(const AdvancedFlagControl& control, bool on) { draft_.*control.field = on; }
  void setLinkPrefix(std::string_view text) { draft_.linkPrefix = text; }

  // Replacing foreign pages only means something in a recursive run; the value is kept either way.
  bool enabled(std::string_view name) const;

  // OK: the draft becomes the options in force, or, with a prefix no link can start with, the
  // text that says why and nothing is stored.
  std::optional<std::string_view> accept(AdvancedOptions& inForce) const;

 private:
  AdvancedOptions draft_;
};

}  // namespace mp3tohtml
