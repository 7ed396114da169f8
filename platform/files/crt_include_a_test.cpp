// <cstdio> included before <windows.h>: the standard names still reach the layer's forms.
#include <cstdio>
#include <algorithm>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "pftest.h"

TEST(CrtNames, CstdioBeforeWindowsHeader) {
  pftest::TempDir t;
  std::string name = t.win("A.TXT");
  FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("std", f);
  std::fclose(f);
  EXPECT_EQ(t.read("A.TXT"), "std");
  EXPECT_EQ(std::rename(name.c_str(), t.win("b.txt").c_str()), 0);
  EXPECT_EQ(std::remove(t.win("B.TXT").c_str()), 0);
  EXPECT_FALSE(t.exists("b.txt"));
  std::vector<int> v{1, 2, 1, 3};
  v.erase(std::remove(v.begin(), v.end(), 1), v.end());  // the algorithm is unharmed
  EXPECT_EQ(v, (std::vector<int>{2, 3}));
}
