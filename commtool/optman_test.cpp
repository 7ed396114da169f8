// Tests of the option managers: the common base, the system settings file and project options.
#include "optman.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"

namespace {
// One outer object serves every manager built in these tests.
cNoOuter g_outer;

}  // namespace

// Builds a manager with two subordinates, one that registers the same id and one that doesn't, to
// follow a value down the list.
TEST(OptManBase, SubordinatesAndChangedFlag) {
  cPrjOptMan top(&g_outer), withId(&g_outer), without(&g_outer);
  int32_t a = 1, b = 2, c = 3;
  top.RegisterIntOption(OptionId(11, 1), &a);
  withId.RegisterIntOption(OptionId(11, 1), &b);
  without.RegisterIntOption(OptionId(11, 2), &c);
  top.AddSubordinate(&withId);
  top.AddSubordinate(&without);
  int32_t v = 9;
  EXPECT_EQ(top.SetOption(OptionId(11, 1), &v), 1);
  EXPECT_EQ(a, 9);
  EXPECT_EQ(b, 9);
  // The second subordinate registered only key 2, so the value sent for key 1 finds no entry there
  // and c keeps 3.
  EXPECT_EQ(c, 3);
  // Passing a value stores it but leaves the changed flag alone; the null call below is what
  // raises it.
  EXPECT_EQ(top.GetChanged(), 0);
  AssertCatcher ac;
  // The variable is written directly, and the null call then tells the manager about it.
  a = 12;
  EXPECT_EQ(top.SetOption(OptionId(11, 1), nullptr), 1);  // state 0: reported, then done
  EXPECT_TRUE(ac.saw("optbase.cpp", 112));
  EXPECT_EQ(top.GetChanged(), 1);
  // b follows a to 12 because the subordinate was given the address of a, not the null.
  EXPECT_EQ(b, 12);
  EXPECT_EQ(top.SetOption(OptionId(1, 1), &v), 0);
  // Nonzero starting values show which outputs a failed lookup writes: kind drops to 0 while state
  // stays 7.
  int32_t kind = 5, state = 7, extra = 7;
  EXPECT_EQ(top.GetOption(OptionId(99, 1), &kind, &state, &extra), nullptr);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(top.GetOption(OptionId(11, 1), &kind, &state, &extra), &a);
  EXPECT_EQ(kind, kOptInt);
  EXPECT_EQ(extra, -1);
  char buffer[128];
  top.RegisterTextOption(OptionId(11, 3), buffer, 128);
  // 200 characters go into a 128-byte buffer, so 127 remain plus the terminator.
  std::string big(200, 'q');
  top.SetOption(OptionId(11, 3), big.c_str());
  EXPECT_EQ(strlen(buffer), 127u);
  EXPECT_EQ(top.SetOptionState(OptionId(11, 3), 1), 1);
  EXPECT_EQ(top.SetOptionState(OptionId(50, 3), 1), 0);
}

TEST(OptManBase, IterationIsInUnsignedIdOrder) {
  // Derives from the manager to reach m_options and list the ids in tree order.
  struct Probe : cPrjOptMan {
    using cPrjOptMan::cPrjOptMan;
    std::vector<uint32_t> Ids() {
      std::vector<uint32_t> ids;
      for (sOptionEntry* e = m_options.First(); e; e = cOptionTree::Next(e)) ids.push_back(e->id);
      return ids;
    }
  } m(&g_outer);
  int32_t x[4];
  // The top bit is set, so a signed comparison would put this id first; it has to come last. The
  // other ids show the layout: section in the high 16 bits, key in the low, so (2, 5) is
  // 0x00020005.
  m.RegisterIntOption(0x80000001u, &x[0]);
  m.RegisterIntOption(OptionId(2, 5), &x[1]);
  m.RegisterIntOption(OptionId(0, 9), &x[2]);
  m.RegisterIntOption(OptionId(2, 1), &x[3]);
  EXPECT_EQ(m.Ids(), (std::vector<uint32_t>{0x00000009u, 0x00020001u, 0x00020005u, 0x80000001u}));
}

// Saves one option of each of seven kinds, compares the file byte for byte, then loads it into
// fresh variables.
TEST(SysOptMan, WritesTheWholeFileInItsOwnForm) {
  pftest::TempDir t;
  std::string ini = t.win("quill.ini");
  cSysOptMan m(&g_outer, ini.c_str());
  int32_t tab = 4;
  uint32_t mask = 0xABC;
  int16_t small = -2;
  int32_t pos[2] = {10, -20};
  cStr name("editor");
  cFontDesc font;
  font.SetKind(8);
  font.SetSize(10);
  font.SetStyle(1);
  font.SetFace("Courier New");
  cFilePath dir("c:\\keys\\..\\work");
  m.RegisterIntOption(OptionId(11, 1), &tab);
  m.RegisterHexOption(OptionId(11, 6), &mask);
  m.RegisterShortOption(OptionId(11, 8), &small);
  m.RegisterPointOption(OptionId(0, 5), pos);
  m.RegisterStringOption(OptionId(0, 3), &name);
  m.RegisterFontOption(OptionId(9, 4), &font);
  m.RegisterPathOption(OptionId(14, 10), &dir);
  EXPECT_EQ(m.Save(nullptr), 1);
  // Sections and keys come out in id order, not in the order of registration: 0, 9, 11, 14, and
  // within section 0 key 3 before key 5.
  EXPECT_EQ(t.read("quill.ini"),
            "\r\n[General Options]\r\nName = editor\r\nPos = 10 -20\r\n"
            "\r\n[Colors]\r\nFont = 8 10 1 0 Courier New\r\n"
            "\r\n[Text Editor]\r\nTabWidth = 4\r\nMask = 0x00000abc\r\nSmall = -2\r\n"
            "\r\n[Backup]\r\nDir = c:\\work\\\r\n");
  // Read back into fresh variables.
  cSysOptMan n(&g_outer, ini.c_str());
  int32_t tab2 = 0, pos2[2] = {0, 0};
  uint32_t mask2 = 0;
  int16_t small2 = 0;
  cFontDesc font2;
  cFilePath dir2;
  n.RegisterIntOption(OptionId(11, 1), &tab2);
  n.RegisterHexOption(OptionId(11, 6), &mask2);
  n.RegisterShortOption(OptionId(11, 8), &small2);
  n.RegisterPointOption(OptionId(0, 5), pos2);
  n.RegisterFontOption(OptionId(9, 4), &font2);
  n.RegisterPathOption(OptionId(14, 10), &dir2);
  // The string option is not registered on n, yet its line in the file does not make the load
  // fail.
  EXPECT_EQ(n.Load(0, nullptr), 1);
  EXPECT_EQ(tab2, 4);
  EXPECT_EQ(mask2, 0xABCu);
  EXPECT_EQ(small2, -2);
  EXPECT_EQ(pos2[1], -20);
  EXPECT_TRUE(font2 == font);
  EXPECT_STREQ(dir2, "c:\\work\\");
  // Loading a key that is present sets the state of its option to 1.
  int32_t state = 0;
  n.GetOption(OptionId(11, 1), nullptr, &state, nullptr);
  EXPECT_EQ(state, 1);
  // Without a file name both Save and Load report failure by returning 0.
  EXPECT_EQ(cSysOptMan(&g_outer, nullptr).Save(nullptr), 0);
  EXPECT_EQ(cSysOptMan(&g_outer, nullptr).Load(0, nullptr), 0);
  cSysOptMan unwritable(&g_outer, t.win("missing\\quill.ini").c_str());
  unwritable.RegisterIntOption(OptionId(11, 1), &tab);
  EXPECT_EQ(unwritable.Save(nullptr), 0) << "a file that cannot be made is a failure";
}

// One crafted file holds both accepted and rejected forms; each variable below shows the fate of
// one of them.
TEST(SysOptMan, ParserRules) {
  pftest::TempDir t;
  // Makes a single comment line longer than 8191 bytes, placed before the last section, so Dir
  // loads only if reading carries on past it.
  std::string filler(9000, ';');
  // Rejected forms are a line before any section, a section name with a leading blank, a header
  // without its closing bracket and a key in the wrong case.
  t.write("quill.ini",
          "junk before\r\n[Text Editor]\r\nTab Width = 4\r\nTabWidth = 010\r\nTabWidth = 99\r\n"
          "Mask=0x10\r\nSmall = \r\nName = \r\n; comment\r\n[ Backup]\r\nName = nope\r\n[Colors\r\nName = nope\r\n"
          "[Colors]\r\nname = wrong case\r\nName = value with blank  \r\n" +
              filler + "\n[Backup]\nDir = c:\\x\n");
  cSysOptMan m(&g_outer, t.win("quill.ini").c_str());
  int32_t tabWidth = 1, tab = 1, mask = 0;
  int16_t small = 77;
  cStr colorsName, backupName;
  cFilePath dir;
  m.RegisterIntOption(OptionId(11, 1), &tabWidth);
  m.RegisterIntOption(OptionId(11, 2), &tab);
  // Registered as a plain integer, yet 0x10 still reads as 16: the prefix in the file picks the
  // base, just as 010 gives 8.
  m.RegisterIntOption(OptionId(11, 6), &mask);
  m.RegisterShortOption(OptionId(11, 8), &small);
  m.RegisterStringOption(OptionId(9, 3), &colorsName);
  m.RegisterStringOption(OptionId(14, 3), &backupName);
  m.RegisterPathOption(OptionId(14, 10), &dir);
  // Key 3 is Name, which the file leaves empty under Text Editor. An empty text replaces the
  // default, while the empty number for Small leaves 77 in place.
  char cleared[16] = "default";
  m.RegisterTextOption(OptionId(11, 3), cleared, sizeof cleared);
  EXPECT_EQ(m.Load(0, nullptr), 1);
  EXPECT_STREQ(cleared, "") << "a text left empty stays empty";
  EXPECT_EQ(tab, 4) << "the key is the run of letters and digits";
  EXPECT_EQ(tabWidth, 8) << "octal, and the first occurrence wins";
  EXPECT_EQ(mask, 16);
  EXPECT_EQ(small, 77);
  // Starts at 5 so that reading 0 shows that the empty Small value did not mark the option as
  // loaded.
  int32_t state = 5;
  m.GetOption(OptionId(11, 8), nullptr, &state, nullptr);
  EXPECT_EQ(state, 0);
  // Blanks at the end of a value are kept.
  EXPECT_STREQ(colorsName, "value with blank  ");
  EXPECT_TRUE(backupName.IsEmpty());
  EXPECT_STREQ(dir, "c:\\x\\") << "nothing is cut at 8191 bytes";
}

// Follows sections named at run time through adding, saving, removing, forgetting and loading.
TEST(SysOptMan, AddedSections) {
  pftest::TempDir t;
  std::string ini = t.win("quill.ini");
  cSysOptMan m(&g_outer, ini.c_str());
  uint16_t a = 1, b = 1;
  // AddSection returns 0 on success and 1 on failure, the reverse of Save and Load. A null name
  // fails and sets the id to 0.
  EXPECT_EQ(m.AddSection(nullptr, &a), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(m.AddSection("Tool One", &a), 0);
  EXPECT_EQ(m.AddSection("Tool Two", &b), 0);
  // Added sections are numbered upward from 0x8000, above the built-in ones, so they are also
  // written after them.
  EXPECT_EQ(a, 0x8000);
  EXPECT_EQ(b, 0x8001);
  cStr name;
  EXPECT_EQ(m.GetAddedSectionName(b, &name), 0);
  EXPECT_STREQ(name, "Tool Two");
  // The section is taken from the high half of the option id.
  EXPECT_EQ(m.GetAddedSectionNameOfOption(OptionId(a, 3), &name), 0);
  EXPECT_STREQ(name, "Tool One");
  EXPECT_EQ(m.GetAddedSectionName(0x9000, &name), 1);
  cStr one("1"), two("2");
  int32_t general = 5;
  m.RegisterStringOption(OptionId(a, 3), &one);
  m.RegisterStringOption(OptionId(b, 3), &two);
  m.RegisterIntOption(OptionId(0, 1), &general);
  EXPECT_EQ(m.Save(nullptr), 1);
  EXPECT_EQ(t.read("quill.ini"),
            "\r\n[General Options]\r\nTabWidth = 5\r\n\r\n[Tool One]\r\nName = 1\r\n\r\n[Tool Two]\r\nName = 2\r\n");
  EXPECT_EQ(m.SectionExists(a), 1);
  EXPECT_EQ(m.SectionExistsByName("Nothing"), 0);
  // Removal drops the section and its options from the manager, and the next Save writes the file
  // without it.
  m.RemoveSection(a);
  EXPECT_EQ(m.SectionExistsByName("Tool One"), 0);
  EXPECT_EQ(m.GetAddedSectionName(a, &name), 1);
  EXPECT_EQ(m.Save(nullptr), 1);
  EXPECT_EQ(t.read("quill.ini"), "\r\n[General Options]\r\nTabWidth = 5\r\n\r\n[Tool Two]\r\nName = 2\r\n");
  // A forgotten section leaves the file as it is; its options are no longer the manager's, and the
  // name can be added again for new records.
  m.ForgetSection(b);
  EXPECT_EQ(m.GetAddedSectionName(b, &name), 1);
  EXPECT_EQ(t.read("quill.ini"), "\r\n[General Options]\r\nTabWidth = 5\r\n\r\n[Tool Two]\r\nName = 2\r\n");
  uint16_t again = 0;
  // The same name is accepted again, and the next Save writes the new record 3 in place of the old
  // 2.
  EXPECT_EQ(m.AddSection("Tool Two", &again), 0);
  cStr three("3");
  m.RegisterStringOption(OptionId(again, 3), &three);
  EXPECT_EQ(m.Save(nullptr), 1);
  EXPECT_EQ(t.read("quill.ini"), "\r\n[General Options]\r\nTabWidth = 5\r\n\r\n[Tool Two]\r\nName = 3\r\n");
  // Removing and saving first clears the section from the file, so the value 2 read back later
  // comes from the registration that follows.
  m.RemoveSection(again);
  m.Save(nullptr);
  m.AddSection("Tool Two", &again);
  m.RegisterStringOption(OptionId(again, 3), &two);
  EXPECT_EQ(m.Save(nullptr), 1);
  // Added sections load only with their class.
  cSysOptMan n(&g_outer, ini.c_str());
  uint16_t id;
  n.AddSection("Tool Two", &id);
  cStr back;
  int32_t generalBack = 0;
  n.RegisterStringOption(OptionId(id, 3), &back);
  n.RegisterIntOption(OptionId(0, 1), &generalBack);
  // Load fills the general option but skips the added section, which stays empty until
  // LoadAddedSections is called.
  n.Load(0, nullptr);
  EXPECT_TRUE(back.IsEmpty());
  EXPECT_EQ(generalBack, 5);
  n.LoadAddedSections();
  EXPECT_STREQ(back, "2");
}

TEST(PrjOptMan, StreamAndConversions) {
  cPrjOptMan m(&g_outer);
  int32_t big = 70000, neg = -5, fresh = 1;
  uint32_t hex = 0x12345678;
  uint16_t sh = 0xFFFF;
  cStr text("abc");
  m.RegisterIntOption(OptionId(1, 1), &big);
  m.RegisterIntOption(OptionId(1, 2), &neg);
  m.RegisterHexOption(OptionId(1, 6), &hex);
  m.RegisterShortOption(OptionId(1, 8), &sh);
  m.RegisterStringOption(OptionId(1, 3), &text);
  m.RegisterIntOption(OptionId(1, 9), &fresh);
  // State 1 selects an option for saving. Key 9 is left at 0 and so never reaches the stream.
  for (uint16_t k : {1, 2, 6, 8, 3}) m.SetOptionState(OptionId(1, k), 1);
  int32_t v = 3;
  m.SetOption(OptionId(1, 9), &v);  // a value alone does not make it saved
  std::string stream = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(m.Save(&s), 1); });
  // Each record is kind, id, value, and a kind of 0 ends the stream. Id 65537 is 0x10001, section
  // 1 key 1. Kind 1 keeps only 16 bits, so 70000 becomes 70000 - 65536 = 4464, while the hex kind
  // is written whole. A string is preceded by its length.
  EXPECT_EQ(stream, "1\n65537\n4464\n1\n65538\n-5\n4\n65539\n3\nabc\n6\n65542\n305419896\n8\n65544\n-1\n0\n");
  cPrjOptMan r(&g_outer);
  // rfresh starts at 1 and has no record in the stream, so the load must leave it untouched.
  int32_t rbig = 0, rneg = 0, rfresh = 1;
  uint32_t rhex = 0;
  uint16_t rsh = 0;
  cStr rtext;
  r.RegisterIntOption(OptionId(1, 1), &rbig);
  r.RegisterIntOption(OptionId(1, 2), &rneg);
  r.RegisterIntOption(OptionId(1, 6), &rhex);  // saved as kind 6, now kind 1
  r.RegisterShortOption(OptionId(1, 8), &rsh);
  r.RegisterStringOption(OptionId(1, 3), &rtext);
  r.RegisterIntOption(OptionId(1, 9), &rfresh);
  EXPECT_EQ(ReadTextStore(stream, [&](cITextFileStore& s) { return r.Load(0, &s); }), 1);
  EXPECT_EQ(rbig, 4464);
  EXPECT_EQ(rneg, -5);
  EXPECT_EQ(rhex, 0x12345678u);
  // The short was written as -1 and its low 16 bits give 0xFFFF again.
  EXPECT_EQ(rsh, 0xFFFF);
  EXPECT_STREQ(rtext, "abc");
  EXPECT_EQ(rfresh, 1);
  // Kind 1 into a short keeps the low 16 bits; kind 4 into a text buffer fails the load.
  cPrjOptMan c(&g_outer);
  uint16_t low = 0;
  char buffer[16];
  c.RegisterShortOption(OptionId(1, 1), &low);
  c.RegisterTextOption(OptionId(1, 3), buffer, 16);
  EXPECT_EQ(ReadTextStore("1\n65537\n4464\n0\n", [&](cITextFileStore& s) { return c.Load(0, &s); }), 1);
  EXPECT_EQ(low, 4464);
  EXPECT_EQ(ReadTextStore("4\n65539\n3\nabc\n0\n", [&](cITextFileStore& s) { return c.Load(0, &s); }), 0);
  // A stream holding only the end mark is a valid, empty set of options.
  EXPECT_EQ(ReadTextStore("0\n", [&](cITextFileStore& s) { return c.Load(0, &s); }), 1);
  EXPECT_EQ(ReadTextStore("9\n65537\n", [&](cITextFileStore& s) { return c.Load(0, &s); }), 0);
  AssertCatcher ac;
  // 99999 is 65536 + 34463, section 1 key 34463, which is not registered: the load reports an
  // assertion and fails.
  EXPECT_EQ(ReadTextStore("1\n99999\n5\n0\n", [&](cITextFileStore& s) { return c.Load(0, &s); }), 0);
  EXPECT_TRUE(ac.saw("poptman.cpp", 76));
}
