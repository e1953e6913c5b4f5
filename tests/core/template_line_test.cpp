/*
 * Covers the path from a template line to the page: asterisks become double quotes, the line gets
 * its CR LF, and PageWriter buffers it until a large piece can be written. The two script writers
 * are compared whole with expected sections kept in a separate header. The last tests use an
 * in-memory file that counts writes and can be made to fail.
 */
#include "generator/template_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_sections.h"
#include "generator/fade_script.h"
#include "generator/page_writer.h"
#include "generator/popup_script.h"
#include "support/generator_fakes.h"

namespace mp3tohtml {
namespace {

using testing::crlfLines;
using testing::pageBytes;

struct ConvertCase {
  const char* name;
  std::string_view textin;
  std::string_view converted;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class ConvertdTest : public ::testing::TestWithParam<ConvertCase> {};

// The same input is converted directly and then written through spam, which may add nothing but CR
// LF.
TEST_P(ConvertdTest, TurnsEveryAsteriskIntoADoubleQuote) {
  EXPECT_EQ(convertd(GetParam().textin), GetParam().converted);
  const std::string page = pageBytes([&](PageWriter& p) { spam(p, GetParam().textin); });
  EXPECT_EQ(page, std::string(GetParam().converted) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertdTest,
                         ::testing::Values(ConvertCase{"NoAsterisk", "<TR><TD>plain</TD>", "<TR><TD>plain</TD>"},
                                           ConvertCase{"TwoInARow", "a**b", R"(a""b)"},
                                           ConvertCase{"AtBothEnds", "*x*", R"("x")"},
                                           ConvertCase{"Empty", "", ""},
                                           ConvertCase{"OnlyAsterisks", "***", R"(""")"},
                                           ConvertCase{"Attribute", "<a HREF=*/x*>", R"(<a HREF="/x">)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpamTest, EmptyTemplateWritesCrLfAlone) {
  EXPECT_EQ(pageBytes([](PageWriter& p) { spam(p, ""); }), "\r\n");
}

// The é is two bytes in UTF-8 but must reach the page as the single byte E9.
TEST(SpamTest, NonAsciiReachesThePageInTheCodePage) {
  EXPECT_EQ(pageBytes([](PageWriter& p) { spam(p, "*Café*"); }), "\"Caf\xE9\"\r\n");
}

TEST(PopupScriptTest, WritesTheFiftyFiveLinesWithTheirQuotes) {
  const std::string page = pageBytes([](PageWriter& p) { writePopupScript(p); });
  EXPECT_EQ(page, crlfLines(expected::kPopupScript));
  EXPECT_EQ(page.substr(0, page.find("\r\n")),
            R"(<div ID="topdeck" STYLE="position:absolute; visibility:hide;"></div><script LANGUAGE="JavaScript">)");
}

// The script multiplies with asterisks, which the template conversion would turn into quotes. The
// two searches at the end check that the products are still there and that no quote follows sred.
TEST(FadeScriptTest, WritesTheTwentyFiveLinesWithTheColourProductsKept) {
  const std::string page = pageBytes([](PageWriter& p) { writeFadeScript(p); });
  EXPECT_EQ(page, crlfLines(expected::kFadeScript));
  EXPECT_NE(page.find("red = Math.floor(sred * ((step - i) / step) + ered * (i / step));\r\n"), std::string::npos);
  EXPECT_EQ(page.find("sred \""), std::string::npos);
}

// Each line takes 1002 bytes with its CR LF, 200,400 in all: three full 64 KiB pieces and a
// remainder, hence at most four writes. The flush is needed to bring out that remainder.
TEST(PageWriterTest, HoldsLinesUntilTheBufferIsFullThenWritesInLargePieces) {
  testing::MemoryPageFile file;
  PageWriter page(file);
  const std::string line(1000, 'x');
  for (int i = 0; i < 200; ++i) page.line(line);
  page.flush();
  EXPECT_EQ(file.pending.size(), 200u * 1002u);
  EXPECT_LE(file.writes, 4);  // 200 KB in 64 KiB pieces
  EXPECT_EQ(file.pending.substr(0, 1002), line + "\r\n");
}

// A line as long as the buffer no longer fits once CR LF is added, so the write, and its failure,
// happen inside line() without a flush. After that neither line() nor flush() may reach the file
// again, which the unchanged write count shows.
TEST(PageWriterTest, StopsAtTheFirstFailureAndKeepsItsReason) {
  testing::MemoryPageFile file;
  file.failWriteAfter = 10;
  PageWriter page(file);
  page.line(std::string(PageWriter::kBufferSize, 'x'));
  EXPECT_FALSE(page.ok());
  EXPECT_EQ(page.error(), ": File too large");
  const int writes = file.writes;
  page.line("more");
  page.flush();
  EXPECT_EQ(file.writes, writes);
}

}  // namespace
}  // namespace mp3tohtml
