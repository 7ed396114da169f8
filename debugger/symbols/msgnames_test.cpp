// Window-message names both ways: the table's ranges, their gaps, user messages, cut names and
// the first match of a partial name.
#include "sym/msgnames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks GetName and Lookup against fixed numbers, then against each other. The number cases sit
// on the edges of ranges and in the gaps beside them, where a wrong bound or name index would
// show. The later tests cover cutting, exact and partial search, and a round trip through both
// functions for the named messages below 1024.
TEST(MsgNames, NameOfEachKindOfNumber) {
  const struct {
    uint16_t message;
    const char* name;
  } cases[] = {
      {0, "WM_NULL"},          {4, "WM_SIZEWAIT"},        {37, "WM_???? 0x0025"},   {65, "WM_COMPACTING"},
      {66, "#0042"},           {70, "#0046"},             {129, "WM_NCCREATE"},     {136, "WM_SYNCPAINT"},
      {160, "WM_NCMOUSEMOVE"}, {169, "WM_NCMBUTTONDBLCLK"}, {256, "WM_KEYDOWN"},    {272, "WM_INITDIALOG"},
      {289, "WM_ENTERIDLE"},   {512, "WM_MOUSEMOVE"},     {521, "WM_MBUTTONDBLCLK"}, {528, "WM_PARENTNOTIFY"},
      {560, "WM_MDISETMENU"},  {768, "WM_CUT"},           {782, "WM_HSCROLLCLIPBOARD"},
      {783, "WM_QUERYNEWPALETTE"}, {785, "WM_PALETTECHANGED"}, {992, "WM_DDE_INITIATE"},
      {1000, "WM_DDE_EXECUTE"}, {1001, "#03E9"},          {1023, "#03FF"},          {1024, "WM_USER"},
      {1030, "WM_USER+0006"},  {0xFFFF, "WM_USER+FBFF"},
  };
  for (const auto& c : cases) {
    std::string name;
    // The longest table name, "WM_PALETTEISCHANGING", has 20 characters, so this length cuts
    // nothing.
    MsgNames::GetName(c.message, 20, &name);
    EXPECT_EQ(name, c.name) << c.message;
  }
}

TEST(MsgNames, NameIsCutAtTheCallersLength) {
  // The old content shows that GetName replaces the string rather than appending to it.
  std::string name = "old";
  // 1030 is 1024 + 6, so the full text is "WM_USER+0006"; its first seven characters look like the
  // plain name.
  MsgNames::GetName(1030, 7, &name);
  EXPECT_EQ(name, "WM_USER");
  MsgNames::GetName(0, 0, &name);
  EXPECT_EQ(name, "");
}

TEST(MsgNames, LookupExactAndPartial) {
  const struct {
    bool exact;
    const char* text;
    int high;  // -1: the whole text
    bool found;
    uint16_t number;
  } cases[] = {
      {true, "WM_PAINT", -1, true, 15},        {true, "WM_DDE_EXECUTE", -1, true, 1000},
      {true, "WM_NCCREATE", -1, true, 129},    {true, "WM_PALETTECHANGED", -1, true, 785},
      {true, "WM_PAIN", -1, false, 0},         {true, "wm_paint", -1, false, 0},
      {true, "WM_USER", -1, false, 0},         {false, "DDE", -1, true, 992},
      {false, "PAINT", -1, true, 15},          {false, "NCPAINT", -1, true, 133},
      {false, "CLIPBOARD", -1, true, 775},     {false, "WM_PAINTXYZ", 7, true, 15},
      {true, "WM_PAINTXYZ", 7, true, 15},      {false, "NOSUCH", -1, false, 0},
      {false, "", -1, false, 0},
  };
  for (const auto& c : cases) {
    // A marker that no table entry has as its number, so a failed lookup that wrote to it would be
    // noticed.
    uint16_t number = 0xABCD;
    // Lookup takes the last index, hence size less one; the empty text gives -1. The cases with 7
    // stop "WM_PAINTXYZ" after "WM_PAINT".
    const int high = c.high >= 0 ? c.high : int(std::string(c.text).size()) - 1;
    EXPECT_EQ(MsgNames::Lookup(c.exact, high, c.text, &number), c.found) << c.text;
    if (c.found) EXPECT_EQ(number, c.number) << c.text;
    else EXPECT_EQ(number, 0xABCD) << c.text;
  }
}

TEST(MsgNames, EveryNamedMessageLooksUpToItself) {
  // A name of the table found exactly answers the number it names (the first of equal names).
  for (uint32_t m = 0; m < 1024; ++m) {
    std::string name;
    MsgNames::GetName(uint16_t(m), 20, &name);
    if (name[0] == '#' || name.rfind("WM_????", 0) == 0) continue;
    uint16_t number = 0;
    // ASSERT ends the test at the first name not found, so the comparison below doesn't run on an
    // unset number.
    ASSERT_TRUE(MsgNames::Lookup(true, int(name.size()) - 1, name.c_str(), &number)) << name;
    EXPECT_EQ(number, m) << name;
  }
}

}  // namespace
