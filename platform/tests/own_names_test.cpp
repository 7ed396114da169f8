// <windows.h> leaves the names of the host's system functions free for the system's own code.
#include <gtest/gtest.h>

#include "own_names.h"

TEST(WindowsHeader, ProgramsMayNameTheirOwnSyncWriteAndClose) {
  // sync() 7 + write(1, "x", 2) 4 + close(3) -3: the program's own functions ran.
  EXPECT_EQ(OwnNamesAnswer(), 8);
}
