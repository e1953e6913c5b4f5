#include "text/append_escaped.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mp3tohtml {
namespace {

// "<" as "&lt;"; "&" with the letter after it as "[&x]", so that an escape takes two bytes.
constexpr StopBytes kStops = [] {
  StopBytes table;
  table.stops['<'] = table.stops['&'] = true;
  return table;
}();

std::string escaped(std::string_view text, std::vector<std::size_t>* stops = nullptr) {
  std::string out = "|";  // what the output held before stays
  appendEscaped(out, text, kStops, [&](std::size_t pos) -> std::size_t {
    if (stops) stops->push_back(pos);
    if (text[pos] == '<') {
      out += "&lt;";
      return 1;
    }
    out += "[" + std::string(text.substr(pos, 2)) + "]";
    return pos + 1 < text.size() ? 2 : 1;
  });
  return out;
}

struct RunCase {
  const char* name;
  std::string_view text;
  std::string_view out;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class AppendEscapedTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(AppendEscapedTest, CopiesTheCleanRunsAndEscapesAtTheStops) {
  EXPECT_EQ(escaped(GetParam().text), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendEscapedTest,
    ::testing::Values(RunCase{"Empty", "", "|"}, RunCase{"NoStop", "plain text", "|plain text"},
                      RunCase{"StopFirst", "<b", "|&lt;b"}, RunCase{"StopLast", "a<", "|a&lt;"},
                      RunCase{"StopsInARow", "<<<", "|&lt;&lt;&lt;"},
                      // The bytes an escape takes are not looked at again: the "<" after "&" is its.
                      RunCase{"EscapeTakesTwo", "a&<b", "|a[&<]b"}, RunCase{"TwoBytesAtTheEnd", "a&", "|a[&]"},
                      RunCase{"StopByteInsideAnotherEscape", "&&&", "|[&&][&]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppendEscapedTest, EscapeIsCalledOnceAtEachStopWithItsPosition) {
  std::vector<std::size_t> stops;
  escaped("ab<cd&ef<", &stops);
  EXPECT_EQ(stops, (std::vector<std::size_t>{2, 5, 8}));
}

// Runs of ASCII are found a word at a time: a byte beyond ASCII at every position of texts as
// long as one, two and three words, and none at all.
TEST(AppendEscapedTest, NonAsciiStopsAreFoundWhereverTheyStand) {
  for (std::size_t size = 0; size <= 25; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      std::string text(size, 'a');
      std::string expected = text;
      if (at < size) {
        text[at] = '\xE9';
        expected.replace(at, 1, "%");
      }
      std::string out;
      appendEscaped(out, text, isNonAscii, [&](std::size_t) -> std::size_t {
        out += '%';
        return 1;
      });
      ASSERT_EQ(out, expected) << "size " << size << ", stop at " << at;
    }
  }
}

}  // namespace
}  // namespace mp3tohtml
