// The debugger's option words: abbreviations, values, the speed codes, refused words and values,
// the option text of the environment and the command line, and the settings handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbg/dbgoptions.h"

namespace {

// The size and the places of the words are checked because DoApply picks its action by position in
// the table.
TEST(DbgOptionWords, TheTableHasItsFortyTwoEntriesWithTheEmptyOnes) {
  const auto& t = DbgOptions::Table();
  ASSERT_EQ(t.size(), 42u);
  for (size_t i : {12u, 21u, 28u}) EXPECT_EQ(t[i].length, 0u) << i;
  EXPECT_STREQ(t[0].word, "REMOTE");
  EXPECT_STREQ(t[30].word, "LASTBPT");
  EXPECT_STREQ(t[41].word, "CACHE");
}

TEST(DbgOptionWords, WordsAbbreviationsAndValuesGiveTheirSettings) {
  const struct {
    const char* text;
    bool ok;
    const char* error;  // the first message, or null
  } kCases[] = {
      {"/REM:W", true, nullptr},   {"/R=S", true, nullptr},     {"/SPEED=96", true, nullptr},
      {"/SP:11", true, nullptr},   {"/SPEED=1", false, "invalid baud rate specified"},
      {"/SPEED=3", false, "invalid baud rate specified"},       {"/CA", false, "Invalid option specified: CA"},
      {"/CACHE=400H", true, nullptr}, {"/CACHE", false, "value not specified for option CACHE"},
      {"/LASTBPT-", true, nullptr}, {"/REMOTE=X", false, "invalid remote type specified"},
      {"/NODE=#0123456789ABXYZ", true, nullptr}, {"/SESSION=ALONGSESSIONNAME1", true, nullptr},
      {"/TEMPPATH=c:\\tmp", true, nullptr}, {"/INTDIS=0x21,22H,7", true, nullptr}, {"/43", true, nullptr},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> errors;
    // Init resets the settings for each text, so no case depends on the one before it.
    DbgOptions::Init(c.text, &errors);
    EXPECT_EQ(errors.empty(), c.ok) << c.text;
    if (c.error) {
      ASSERT_FALSE(errors.empty()) << c.text;
      EXPECT_EQ(errors[0], c.error) << c.text;
    }
  }
  // Taken once and used throughout: Init assigns in place, so this reference shows the result of
  // each later call.
  const DbgOptions::Settings& s = DbgOptions::Get();
  DbgOptions::Init("/REM:W", nullptr);
  EXPECT_EQ(s.remoteKind, 3);
  EXPECT_TRUE(s.win32Target);
  DbgOptions::Init("/r=s", nullptr);
  EXPECT_EQ(s.remoteKind, 0);
  EXPECT_FALSE(s.display);
  // "96" is the leading part of 9600 and gives that speed's code.
  DbgOptions::Init("/SPEED=96", nullptr);
  EXPECT_EQ(s.speedCode, 5);
  DbgOptions::Init("/SP:11", nullptr);
  EXPECT_EQ(s.speedCode, 9);
  DbgOptions::Init("/SPEED=38", nullptr);
  EXPECT_EQ(s.speedCode, 7);
  // The H makes it hexadecimal: 400H is 1024.
  DbgOptions::Init("/CACHE=400H", nullptr);
  EXPECT_EQ(s.cacheKb, 1024) << "256 pages of 4 KB";
  DbgOptions::Init("", nullptr);
  EXPECT_EQ(s.cacheKb, 256);
  EXPECT_TRUE(s.lastBpt);
  DbgOptions::Init("/LASTBPT-", nullptr);
  EXPECT_FALSE(s.lastBpt);
  DbgOptions::Init("/LASTBPT", nullptr);
  EXPECT_TRUE(s.lastBpt);
  // Twelve characters are kept after the "#", so XYZ is dropped.
  DbgOptions::Init("/NODE=#0123456789ABXYZ", nullptr);
  EXPECT_TRUE(s.nodeIsAddress);
  EXPECT_EQ(std::string(s.node, 12), "0123456789AB");
  // SESSION keeps 14 characters, which cuts the 17-character name after "NA".
  DbgOptions::Init("/SESSION=ALONGSESSIONNAME1", nullptr);
  EXPECT_FALSE(s.nodeIsAddress);
  EXPECT_EQ(std::string(s.node, 14), "ALONGSESSIONNA");
  // The value is raised to upper case and gets its closing backslash.
  DbgOptions::Init("/TEMPPATH=c:\\tmp", nullptr);
  EXPECT_EQ(s.tempPath, "C:\\TMP\\");
  // One list mixes the three ways to write a number; the fourth entry, not given, must keep its
  // default of 0xFFFF.
  DbgOptions::Init("/INTDIS=0x21,22H,7", nullptr);
  EXPECT_EQ(s.intDisable[0], 0x21);
  EXPECT_EQ(s.intDisable[1], 0x22);
  EXPECT_EQ(s.intDisable[2], 7);
  EXPECT_EQ(s.intDisable[3], 0xFFFF);
  // With no PAGE word, a 43-line screen also moves the page to 2.
  DbgOptions::Init("/43", nullptr);
  EXPECT_EQ(s.screenLines, 43);
  EXPECT_EQ(s.page, 2);
  // A refused word leaves the others in force.
  std::vector<std::string> errors;
  DbgOptions::Init("/CA/SPEED=96/LASTBPT-", &errors);
  EXPECT_EQ(errors, std::vector<std::string>{"Invalid option specified: CA"});
  EXPECT_EQ(s.speedCode, 5);
  EXPECT_FALSE(s.lastBpt);
  // Puts the defaults back, because the settings and what was handed on to other modules outlive
  // this test.
  DbgOptions::Init("", nullptr);
}

TEST(DbgOptionWords, TheOptionTextTakesTheLeadingSlashItemsOfEachSource) {
  // The word "other" ends the first source and "file.prj" the second, so /DLL=X and /CA are left
  // out. The blanks between items are gone too.
  EXPECT_EQ(DbgOptions::OptionText("  /CACHE=8 /Q  other /DLL=X", "/LASTBPT- file.prj /CA"), "/CACHE=8/Q/LASTBPT-");
  EXPECT_EQ(DbgOptions::OptionText("", ""), "");
}

}  // namespace
