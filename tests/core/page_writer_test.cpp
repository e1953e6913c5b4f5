/*
 * Checks that page lines are gathered in a buffer before they reach the file, and that nothing
 * more is written after a failed write.
 */
#include "generator/page_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/generator_fakes.h"

namespace mp3tohtml {
namespace {

TEST(PageWriterTest, HoldsLinesUntilTheBufferIsFullThenWritesInLargePieces) {
  testing::MemoryPageFile file;
  PageWriter page(file);
  const std::string line(1000, 'x');
  for (int i = 0; i < 200; ++i) page.line(line);
  page.flush();
  // Each line gains CR LF: 200 × 1002 = 200400 bytes, three full buffers and a rest, hence at most
  // four writes.
  EXPECT_EQ(file.pending.size(), 200u * 1002u);
  EXPECT_LE(file.writes, 4);  // 200 KB in 64 KiB pieces
  EXPECT_EQ(file.pending.substr(0, 1002), line + "\r\n");
}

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
