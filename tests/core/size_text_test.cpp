/*
 * Checks how byte counts are turned into text, in two forms: the full number with or without
 * commas between groups of three digits, and a short decimal size with a unit. The functions under
 * test append to a string they are given, so two small helpers hand them an empty one and return
 * the result. The values sit on both sides of each change in length, rounding or unit, and run up
 * to the largest 64-bit number.
 */
#include "generator/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace mp3tohtml {
namespace {

std::string sizeText(std::uint64_t bytes, bool commas) {
  std::string out;
  appendSizeText(out, bytes, commas);
  return out;
}

TEST(SizeTextTest, WithCommas) {
  EXPECT_EQ(sizeText(0, true), "0");
  EXPECT_EQ(sizeText(7, true), "7");
  EXPECT_EQ(sizeText(999, true), "999");
  EXPECT_EQ(sizeText(1000, true), "1,000");
  EXPECT_EQ(sizeText(65536, true), "65,536");
  EXPECT_EQ(sizeText(99999, true), "99,999");
  EXPECT_EQ(sizeText(100000, true), "100,000");
  EXPECT_EQ(sizeText(999999, true), "999,999");
  EXPECT_EQ(sizeText(1000000, true), "1,000,000");
  EXPECT_EQ(sizeText(9999999, true), "9,999,999");
  EXPECT_EQ(sizeText(10000000, true), "10,000,000");
  EXPECT_EQ(sizeText(12345678, true), "12,345,678");
  EXPECT_EQ(sizeText(999999999, true), "999,999,999");
  EXPECT_EQ(sizeText(1000000000, true), "1,000,000,000");
  // The largest signed 32-bit value; the larger ones below need a 64-bit count all the way
  // through.
  EXPECT_EQ(sizeText(2147483647, true), "2,147,483,647");
  EXPECT_EQ(sizeText(999999999999, true), "999,999,999,999");
  // Thirteen digits and more are grouped the same way.
  EXPECT_EQ(sizeText(1000000000000, true), "1,000,000,000,000");
  EXPECT_EQ(sizeText(4294967296000, true), "4,294,967,296,000");
  EXPECT_EQ(sizeText(123456789012345, true), "123,456,789,012,345");
  // Twenty digits and six commas, the longest text a 64-bit count can give.
  EXPECT_EQ(sizeText(std::numeric_limits<std::uint64_t>::max(), true), "18,446,744,073,709,551,615");
}

TEST(SizeTextTest, WithoutCommas) {
  EXPECT_EQ(sizeText(0, false), "0");
  EXPECT_EQ(sizeText(7, false), "7");
  EXPECT_EQ(sizeText(999, false), "999");
  EXPECT_EQ(sizeText(1000, false), "1000");
  EXPECT_EQ(sizeText(65536, false), "65536");
  EXPECT_EQ(sizeText(9999999, false), "9999999");
  EXPECT_EQ(sizeText(10000000, false), "10000000");
  EXPECT_EQ(sizeText(12345678, false), "12345678");
  EXPECT_EQ(sizeText(2147483647, false), "2147483647");
  EXPECT_EQ(sizeText(1000000000000, false), "1000000000000");
  EXPECT_EQ(sizeText(std::numeric_limits<std::uint64_t>::max(), false), "18446744073709551615");
}

// The text already in the string must survive, since a caller builds a line piece by piece.
TEST(SizeTextTest, AppendKeepsWhatIsThere) {
  std::string out = "<TD>";
  appendSizeText(out, 4096, true);
  out += " bytes";
  EXPECT_EQ(out, "<TD>4,096 bytes");
}

std::string desktopSize(std::uint64_t bytes) {
  std::string out;
  appendDesktopSize(out, bytes);
  return out;
}

// Python's "%.1f" of the quotient, the rule of GLib's g_format_size.
TEST(DesktopSizeTest, SizesAreTheFileManagers) {
  EXPECT_EQ(desktopSize(0), "0 bytes");
  // Only the count of one takes the singular.
  EXPECT_EQ(desktopSize(1), "1 byte");
  EXPECT_EQ(desktopSize(2), "2 bytes");
  EXPECT_EQ(desktopSize(999), "999 bytes");
  EXPECT_EQ(desktopSize(1000), "1.0 kB");
  EXPECT_EQ(desktopSize(1049), "1.0 kB");
  // 1050 / 1000 is 1.05, whose nearest double lies just above the half, so it rounds up to 1.1,
  // while 1.049 above rounds down to 1.0.
  EXPECT_EQ(desktopSize(1050), "1.1 kB");
  EXPECT_EQ(desktopSize(4200000), "4.2 MB");
  EXPECT_EQ(desktopSize(999949), "999.9 kB");
  // The unit is chosen from the byte count before rounding: 999999 is below a million, so 999.999
  // kB rounds to 1000.0 kB and does not move on to 1.0 MB.
  EXPECT_EQ(desktopSize(999999), "1000.0 kB");
  EXPECT_EQ(desktopSize(1000000), "1.0 MB");
  EXPECT_EQ(desktopSize(123456789), "123.5 MB");
  EXPECT_EQ(desktopSize(std::numeric_limits<std::uint64_t>::max()), "18.4 EB");
}

}  // namespace
}  // namespace mp3tohtml
