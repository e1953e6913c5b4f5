#pragma once

// Data as a compressed ID3v2 frame holds it; the test programs that use it link zlib.

#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

namespace mp3tohtml::testing {

inline std::string deflated(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                     plain.size()),
            Z_OK);
  packed.resize(size);
  return packed;
}

}  // namespace mp3tohtml::testing
