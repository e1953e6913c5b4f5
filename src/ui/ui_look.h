#pragma once

#include <QFont>
#include <QSize>

class QWidget;

namespace mp3tohtml {

// The compact sans of every window: at 7.5 point Liberation Sans every caption fits its box at
// 96 dpi (at 8 point "Play/Open File" and "Additional Info (Buggy)" do not).
QFont compactFont(qreal pointSize = 7.5);

// Fixed size, title bar with a close box only (or none), opened centred on the screen.
enum class WindowKind { main, tool, toolWithoutClose };
void setUpWindow(QWidget* window, WindowKind kind, QSize clientSize);

}  // namespace mp3tohtml
