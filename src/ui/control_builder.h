#pragma once

#include <QString>
#include <QWidget>
#include <span>
#include <string_view>

#include "ui/layout_row.h"
#include "ui/twips.h"

namespace mp3tohtml {

// Creates the controls of a layout table in `client`, each named after its row. The option
// buttons of one container form one exclusive group. Labels, lines and frames go below the other
// controls, so that one the table lays over a box or a button never hides it or takes its clicks.
// No push button becomes a dialog's default button: Return clicks none, and none is drawn as one.
void buildControls(QWidget* client, std::span<const LayoutRow> table, const Twips& twips);

inline QString qtText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The control a layout row named `name` created in `window`.
template <class Widget>
Widget* findControl(const QWidget* window, std::string_view name) {
  return window->findChild<Widget*>(qtText(name));
}

}  // namespace mp3tohtml
