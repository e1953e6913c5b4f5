#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace mp3tohtml::testing {

// The columns of a layout row: name, kind (class), caption or text, tooltip, geometry in pixels,
// enabled, shown, and the frame that holds it (empty: the window's client area).
void layoutColumns();
void layoutRow(const char* name, const char* kind, const QString& text, const char* tooltip, QRect geometry,
               bool enabled = true, bool shown = true, const char* container = "");
void lineRow(const char* name, QRect geometry, const char* container = "");

// Checks the current row against the control of that name in window (client: its client widget).
void checkLayoutRow(QWidget* window, const char* clientName);

// The default footer as the page texts give it.
QString defaultFooterText();

}  // namespace mp3tohtml::testing
