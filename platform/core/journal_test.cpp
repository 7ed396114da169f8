// The journals of outside effects.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pfi/journal.h"

TEST(Journal, AChannelKeepsItsNewestEntriesOnly) {
  // Channels are shared by the whole process, so leftovers would spoil the counts.
  pf::ClearJournal("journal-test");
  // Writes 0 to 10004, five more than a channel keeps: 0 to 4 drop out.
  for (int i = 0; i < 10005; ++i) pf::Journal("journal-test", std::to_string(i));
  auto entries = pf::JournalEntries("journal-test");
  ASSERT_EQ(entries.size(), 10000u);
  EXPECT_EQ(entries.front(), "5");
  EXPECT_EQ(entries.back(), "10004");
  EXPECT_TRUE(pf::JournalEntries("journal-test-other").empty());
  pf::ClearJournal("journal-test");
  EXPECT_TRUE(pf::JournalEntries("journal-test").empty());
}
