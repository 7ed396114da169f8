// Whole files written and read back by the project manager's tests, through the layer's C
// runtime so that Windows paths work.
#pragma once

#include <pf/crt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace roster_test_files {

inline void Write(const char* path, const std::string& text) {
  FILE* f = pf_fopen(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The file's bytes, or nothing when it cannot be read.
inline std::string Read(const char* path) {
  FILE* f = pf_fopen(path, "rb");
  std::string s;
  if (!f) return s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

}  // namespace roster_test_files
