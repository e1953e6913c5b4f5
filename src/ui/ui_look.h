#pragma once

#include <QFont>
#include <QSize>

class QWidget;

namespace mp3tohtml {

// The compact sans of every window, about 8 point, so the captions fit their boxes.
QFont compactFont(qreal pointSize = 8.0);

// Fixed size, title bar with a close box only (or none), opened centred on the screen.
enum class WindowKind { main, tool, toolWithoutClose };
void setUpWindow(QWidget* window, WindowKind kind, QSize clientSize);

}  // namespace mp3tohtml
