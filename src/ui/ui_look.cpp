/*
 * Gives windows their shared font, frame and position; the dialogs call setUpWindow() before
 * building their controls, which inherit the font as child widgets.
 */
#include "ui/ui_look.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace mp3tohtml {

QFont compactFont(qreal pointSize) {
  QFont font;
  // Metric-compatible with the fonts the layout was drawn for; the others in case it is missing.
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                    QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  return font;
}

void setUpWindow(QWidget* window, WindowKind kind, QSize clientSize) {
  // CustomizeWindowHint drops the default title bar buttons, so only the hints named here are
  // asked for.
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  flags |= kind == WindowKind::main ? Qt::Window : Qt::Tool;
  if (kind != WindowKind::toolWithoutClose) flags |= Qt::WindowCloseButtonHint;
  window->setWindowFlags(flags);
  window->setFont(compactFont());
  window->setFixedSize(clientSize);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres the client area within the space left by panels; the title bar is not counted.
    window->move(area.center() - QPoint(clientSize.width() / 2, clientSize.height() / 2));
  }
}

}  // namespace mp3tohtml
