#pragma once

#include <algorithm>
#include <string_view>

namespace mp3tohtml {

enum class ControlKind { label, textBox, button, checkBox, optionButton, frame, fileList, listBox, line };

// Flags of a control's state at creation.
enum ControlState : unsigned {
  kPlain = 0,
  kDisabled = 1u << 0,
  kHidden = 1u << 1,
  kChecked = 1u << 2,
  kWordWrap = 1u << 3,  // a check box whose caption wraps over the lines of its box
};

// One control of a window's layout, in twips from the top left of its container (the client
// area, or the frame named in `parent`).
struct LayoutRow {
  std::string_view name;
  ControlKind kind;
  std::string_view caption;
  std::string_view tooltip;
  int left;
  int top;
  int width;
  int height;
  unsigned state = kPlain;
  std::string_view parent = {};
};

// A connector line from (x1, y1) to (x2, y2), kept as the box it spans; one side is zero long.
constexpr LayoutRow line(std::string_view name, int x1, int y1, int x2, int y2) {
  return LayoutRow{name,
                   ControlKind::line,
                   {},
                   {},
                   std::min(x1, x2),
                   std::min(y1, y2),
                   x1 > x2 ? x1 - x2 : x2 - x1,
                   y1 > y2 ? y1 - y2 : y2 - y1};
}

}  // namespace mp3tohtml
