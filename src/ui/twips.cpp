/*
 * Turns twips into whole pixels for the primary screen: at 120 dots per inch the scale is 1.25 and
 * 4800 twips become 400 pixels.
 */
#include "ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace mp3tohtml {

Twips Twips::forScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return Twips(screen ? screen->logicalDotsPerInch() / 96.0 : 1.0);
}

int Twips::px(int twips) const { return qRound(twips * scale_ / 15.0); }

// Each value is rounded by itself, so neighbouring edges can differ by a pixel.
QRect Twips::rect(int left, int top, int width, int height) const {
  return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace mp3tohtml
