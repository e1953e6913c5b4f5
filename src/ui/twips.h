#pragma once

#include <QRect>
#include <QSize>

namespace mp3tohtml {

// 1440 twips to the inch: 15 twips to a pixel at 96 dots per inch.
class Twips {
 public:
  // The scale of the primary screen (logical dots per inch over 96).
  static Twips forScreen();
  explicit Twips(double scale) : scale_(scale) {}

  int px(int twips) const;
  QRect rect(int left, int top, int width, int height) const;
  QSize size(int width, int height) const { return QSize(px(width), px(height)); }

 private:
  double scale_;
};

}  // namespace mp3tohtml
