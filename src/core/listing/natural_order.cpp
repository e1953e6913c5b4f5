#include "listing/natural_order.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "listing/letter_fold.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One thing the order compares: a number (its digits without leading zeros) or a folded code
// point. A number stands where "0" would, and no code point is ever "0" itself.
struct Unit {
  char32_t key = 0;
  std::string_view digits;
};

// Ill-formed bytes after every code point, each by its value.
constexpr char32_t kIllFormed = 0x110000;

class Units {
 public:
  explicit Units(std::string_view text, std::size_t from) : text_(text), pos_(from) {}

  // The next unit, marks passed over; nullopt at the end.
  std::optional<Unit> next() {
    while (pos_ < text_.size()) {
      if (isDigit(text_[pos_])) return number();
      const Utf8Step step = decodeUtf8At(text_, pos_);
      pos_ += step.length;
      if (!step.valid) return Unit{kIllFormed + step.value, {}};
      if (const std::optional<char32_t> folded = foldLetter(step.value)) return Unit{*folded, {}};
    }
    return std::nullopt;
  }

 private:
  Unit number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    std::string_view digits = text_.substr(start, pos_ - start);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return Unit{U'0', digits};
  }

  std::string_view text_;
  std::size_t pos_;
};

int compareUnits(const Unit& x, const Unit& y) {
  if (x.key != y.key) return x.key < y.key ? -1 : 1;
  if (x.digits.size() != y.digits.size()) return x.digits.size() < y.digits.size() ? -1 : 1;
  return x.digits.compare(y.digits);
}

// Where both names' units start equal: past their common bytes, backed off to an ASCII byte that
// is no digit, since a number or a multi-byte character may have begun before it.
std::size_t commonStart(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
  while (i > 0 && (isDigit(a[i - 1]) || static_cast<unsigned char>(a[i - 1]) >= 0x80)) --i;
  return i;
}

}  // namespace

bool naturalOrderLess(std::string_view a, std::string_view b) {
  const std::size_t start = commonStart(a, b);
  Units x(a, start);
  Units y(b, start);
  for (;;) {
    const std::optional<Unit> u = x.next();
    const std::optional<Unit> v = y.next();
    if (!u || !v) {
      if (u || v) return !u;
      break;
    }
    if (const int order = compareUnits(*u, *v)) return order < 0;
  }
  return a < b;  // the raw bytes break the tie
}

}  // namespace mp3tohtml
