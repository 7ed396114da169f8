// The table editors: string tables and accelerator tables, their forms, documents and undo, the
// plug-ins through the test host, and the resource compilers as oracles.
#include <gtest/gtest.h>
#include <pffuzz.h>
#include <pftest.h>
#include <pf/bytes.h>
#include <pf/hostpath.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <iterator>
#include <map>

#include <sundries/util.h>

#include "tables/accel.h"
#include "tables/hex.h"
#include "tables/menu.h"
#include "tables/outline.h"
#include "tables/strings.h"
#include "tables/version.h"

// Defined outside this file; the FuzzInputsReplay test near the end hands it to
// pftest::ReplayFuzzFolder, which is why it is declared at global scope, ahead of the unnamed
// namespace. Moved inside that namespace, the declaration would name a different function with
// internal linkage and the link would fail.
int PfFuzzTablesReaders(const uint8_t* data, size_t size);

using namespace tables;

namespace {

using Bytes = std::vector<uint8_t>;

// The document's side of an editor without a shell: it answers the platform questions from plain
// fields and collects messages instead of showing them. The platform must be set before the
// document loads, saves or creates anything, because the chosen binary or script form depends on
// it. "32" is the normal 32-bit form, "16" the 16-bit one and "ext" the extended one.
struct RecordingSite : RE_IResourceItemSite {
  std::string platform = "32", memflags;
  std::vector<std::string> boxes;
  // Whatever is not "16" counts as 32-bit, so "ext" answers true here and to IsExtendedFormat as
  // well: the extended form is a variant of the 32-bit one, not a third platform beside it.
  bool Is32Bit() override { return platform != "16"; }
  bool IsExtendedFormat() override { return platform == "ext"; }
  void RequireExtendedFormat() override {}
  std::string GetMemoryFlagsText() override { return memflags; }
  std::string GetResourceName() override { return "IDR_TABLE"; }
  // A message is kept as its number, a colon, a blank and the text, for example "2602: \"open\"
  // was not found in the string table". Tests compare the whole entry, or its beginning with
  // rfind(prefix, 0) == 0 where the rest of the text does not matter to them.
  void ShowMessage(unsigned id, const std::string& text) override { boxes.push_back(std::to_string(id) + ": " + text); }
  // The default always comes back and writes are dropped, so a test's result does not depend on
  // settings an earlier test or a real profile left behind.
  int GetProfileValue(const char*, const char*, int d) override { return d; }
  void WriteProfileValue(const char*, const char*, int) override {}
};

// A file that does not open gives an empty vector rather than an error. The tests that compare two
// files therefore assert first that the run which writes them succeeded; otherwise two absent
// files would compare as equal.
Bytes ReadHostFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Binary mode keeps the bytes as they are, and the stream closes at the end of the function, so
// the file is complete before a test starts the program that reads it.
void WriteHostFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The resource form of a string table: {value, text} in the given order.
Bytes StringTable(const std::vector<std::pair<uint16_t, std::string>>& strings) {
  Bytes b;
  pf::ByteWriter out(b);
  // The count comes first, then for each string its value, its length in bytes and its text. {{1,
  // "one"}} thus gives 2 + 2 + 2 + 3 = 9 bytes. The strings are written in the order given, so
  // that a test can hand the loader an unsorted table.
  out.U16(static_cast<uint16_t>(strings.size()));
  for (const auto& [v, t] : strings) {
    out.U16(v);
    out.U16(static_cast<uint16_t>(t.size()));
    out.Bytes(t);
  }
  return b;
}

// The values of the document's strings, in list order.
std::vector<int> Values(const CStringDoc& doc) {
  std::vector<int> v;
  for (const auto& s : doc.strings()) v.push_back(s->value());
  return v;
}

// Indexes the sorted list, not the order in which the strings were loaded; i must be below the
// number of strings.
std::string Text(const CStringDoc& doc, size_t i) { return doc.strings()[i]->text; }

// ---------------------------------------------------------------------------------------------
// String tables

TEST(Strings, LoadSortsByUnsignedValueAndNamesComeInOrder) {
  RecordingSite site;
  CStringDoc doc(&site);
  Bytes names;
  pf::ByteWriter w(names);
  // The list of symbol names beside the resource: a 32-bit count, then the names with their
  // terminating zeros. The 9 below is the 8 characters of IDS_HIGH plus its zero, and an empty
  // name is that zero alone. Names go with the strings in the order of the resource, so the first
  // one belongs to 0x8000 although that string ends up last in the list.
  w.U32(2);
  w.Bytes("IDS_HIGH", 9);
  w.Bytes("", 1);
  ASSERT_EQ(doc.LoadFromFile(StringTable({{0x8000, "high"}, {5, "five"}, {7, "seven"}}), names), 0);
  // Read as a signed 16-bit number 0x8000 would be -32768 and stand first; it has to stand behind
  // 7.
  EXPECT_EQ(Values(doc), (std::vector<int>{5, 7, 0x8000}));
  EXPECT_EQ(doc.strings()[2]->id, ResourceId::Symbol("IDS_HIGH", 0x8000));
  EXPECT_EQ(doc.strings()[0]->id, ResourceId::Number(5));  // the empty name: the value alone
  EXPECT_EQ(doc.strings()[1]->id, ResourceId::Number(7));  // the list ran out
  // Loading makes the first row of the sorted list current, which is value 5 here and not the
  // 0x8000 that came first in the data.
  EXPECT_EQ(doc.current(), doc.strings()[0].get());
  Bytes saved;
  ASSERT_EQ(doc.SaveToFile(saved), 0);
  // Saving follows the list, so an unsorted table comes out sorted. The names do not appear in the
  // bytes: the resource form holds values and texts alone.
  EXPECT_EQ(saved, StringTable({{5, "five"}, {7, "seven"}, {0x8000, "high"}}));
}

// Cuts a two-string table of 16 bytes after 1 to 15 bytes, so that the end falls once in each
// place: within the count, a value, a length and a text. A cut at 0 is not among them.
TEST(Strings, TruncatedDataFailsWithAMessageAndKeepsTheTable) {
  Bytes good = StringTable({{1, "one"}, {2, "two"}});
  for (size_t cut = 1; cut < good.size(); ++cut) {
    RecordingSite site;
    CStringDoc doc(&site);
    // The table loaded first is what a failed load has to leave in place; without it a loader that
    // clears the document before it reads would not be noticed.
    ASSERT_EQ(doc.LoadFromFile(StringTable({{9, "kept"}}), {}), 0);
    Bytes data(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_LT(doc.LoadFromFile(data, {}), 0) << cut;
    // Counted before LoadState runs on the same bytes, so the one message belongs to LoadFromFile.
    ASSERT_EQ(site.boxes.size(), 1u) << cut;
    EXPECT_EQ(Values(doc), std::vector<int>{9}) << cut;
    EXPECT_LT(doc.LoadState(data), 0) << cut;
  }
}

// Compares the whole statement, line ends included, first for an empty table and then for a filled
// one. Both calls write into the same string, so the second comparison also shows that WriteScript
// replaces what the string held instead of appending to it.
TEST(Strings, ScriptStatement) {
  RecordingSite site;
  site.memflags = "DISCARDABLE";
  CStringDoc doc(&site);
  std::string text;
  ASSERT_EQ(doc.WriteScript(text), 0);
  EXPECT_EQ(text, "STRINGTABLE DISCARDABLE\r\nBEGIN\r\nEND\r\n");
  Bytes names;
  pf::ByteWriter w(names);
  w.U32(2);
  w.Bytes("", 1);
  w.Bytes("IDS_BELL", 9);
  // One string for each kind of escape. A quote is doubled, tab and bell become \t and \a and a
  // backslash becomes two. The pair CR LF turns into a single \n, while a CR with no LF behind it
  // stays as \r.
  ASSERT_EQ(doc.LoadFromFile(StringTable({{1, "a\tb\"c\\"}, {2, "x\r\ny\rz\a"}}), names), 0);
  ASSERT_EQ(doc.WriteScript(text), 0);
  EXPECT_EQ(text,
            "STRINGTABLE DISCARDABLE\r\nBEGIN\r\n"
            "    1,\t\"a\\tb\"\"c\\\\\"\r\n"
            "    IDS_BELL,\t\"x\\ny\\rz\\a\"\r\n"
            "END\r\n");
}

TEST(Strings, NewStringTakesTheFirstGapAfterTheCurrentString) {
  // One row is a loaded table, the row selected in it and where the new string has to appear. For
  // {1, 2, 3, 7} with index 1 current the search starts at value 2, passes 3, finds 4 free and
  // puts the string at index 3, between 3 and 7.
  struct Case {
    std::vector<uint16_t> values;
    int current;  // index, -1 none
    int value;    // of the new string
    size_t at;    // its index
  } cases[] = {
      {{}, -1, 0, 0},                  // empty table
      {{1, 2, 3, 7}, 1, 4, 3},         // after 2: the gap after 3
      {{1, 2, 3, 7}, 3, 8, 4},         // the last string
      {{1, 2, 3, 4}, 0, 5, 4},         // no gap: after the last
      {{1, 5, 6, 7}, 2, 8, 4},         // the gap before the current string is not looked at
      {{0, 1, 0xFFFF}, 2, 2, 2},       // past 65535: the lowest free value, never a wrap to 0
  };
  for (const Case& c : cases) {
    RecordingSite site;
    CStringDoc doc(&site);
    std::vector<std::pair<uint16_t, std::string>> strings;
    for (uint16_t v : c.values) strings.push_back({v, "s"});
    ASSERT_EQ(doc.LoadFromFile(StringTable(strings), {}), 0);
    doc.SelectElement(c.current);
    ASSERT_EQ(doc.OnCommand(kCmdNewString), 0);
    // Compares the pointers: the new string has to be the current one and also stand at its sorted
    // place, which a comparison of the values alone would not tie together.
    ASSERT_EQ(doc.current(), doc.strings()[c.at].get()) << c.value;
    EXPECT_EQ(doc.current()->value(), c.value);
    // The default name is built from the value that was chosen, so value 4 gives IDS_STRING4. The
    // next test covers the case where that name is already in use.
    EXPECT_EQ(doc.current()->id, ResourceId::Symbol("IDS_STRING" + std::to_string(c.value), c.value));
    EXPECT_EQ(doc.current()->text, "new string");
    EXPECT_EQ(doc.strings().size(), c.values.size() + 1);
  }
}

// A symbol may stand for one value only. In the first document the taken name is IDS_STRING2,
// which does not collide with the new string's IDS_STRING10; in the second IDS_STRING10 already
// names 9, so the new string with value 10 is left without a name.
TEST(Strings, NewStringWithATakenNameUsesTheValueAlone) {
  RecordingSite site;
  CStringDoc doc(&site);
  Bytes names;
  pf::ByteWriter w(names);
  w.U32(1);
  // Names are written with their terminating zero, hence 12 for the 11 characters of IDS_STRING2
  // and 13 for the one a digit longer.
  w.Bytes("IDS_STRING2", 12);
  ASSERT_EQ(doc.LoadFromFile(StringTable({{9, "nine"}}), names), 0);  // IDS_STRING2 names 9
  doc.OnCommand(kCmdNewString);                                       // 10: its own name
  EXPECT_EQ(doc.current()->id, ResourceId::Symbol("IDS_STRING10", 10));
  CStringDoc doc2(&site);
  std::vector<uint8_t> names2;
  pf::ByteWriter w2(names2);
  w2.U32(1);
  w2.Bytes("IDS_STRING10", 13);
  ASSERT_EQ(doc2.LoadFromFile(StringTable({{9, "nine"}}), names2), 0);
  doc2.OnCommand(kCmdNewString);
  EXPECT_EQ(doc2.current()->id, ResourceId::Number(10));
}

// Follows one string through four changes of its ID. The list is sorted by value, so a new ID may
// move the row, and the hints tell the views which of three cases occurred: moved to the end,
// moved before an anchor row, or changed in place.
TEST(Strings, IdChangeMovesTheRowAndUndoPutsItBack) {
  RecordingSite site;
  CStringDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(StringTable({{1, "a"}, {2, "b"}, {3, "c"}, {7, "d"}}), {}), 0);
  doc.SelectElement(1);
  // Taking the hints also empties them. Those that loading and selecting may have left are thrown
  // away here, so the comparisons below see what the edits alone produced.
  doc.TakeHints();
  // To the end: hint 104.
  ASSERT_EQ(doc.Edit("id IDS_B=20"), 0);
  // "id NAME=value" sets a symbol with its value and "id value" a bare number. With 20 the string
  // passes 3 and 7 and lands in row 3, the last one.
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 3, 7, 20}));
  EXPECT_EQ(doc.TakeHints(), (std::vector<std::pair<int, int>>{{kHintMovedToEnd, 3}}));
  // Before the first greater one: 100 with the anchor, then 105.
  ASSERT_EQ(doc.Edit("id 5"), 0);
  // With 20 taken out the list is 1, 3, 7, and the first value above 5 is the 7 in row 2. That row
  // is the anchor, and the string takes its index, so both hints carry a 2.
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(doc.TakeHints(), (std::vector<std::pair<int, int>>{{kHintAnchor, 2}, {kHintMovedBeforeAnchor, 2}}));
  // In place: 99.
  ASSERT_EQ(doc.Edit("id 6"), 0);
  // 6 still fits between 3 and 7, so the row stays at index 2 and one hint is enough.
  EXPECT_EQ(doc.TakeHints(), (std::vector<std::pair<int, int>>{{kHintChanged, 2}}));
  // A taken value is refused with message 2609.
  EXPECT_EQ(doc.Edit("id 7"), 1);
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_EQ(site.boxes[0].rfind("2609: Each string within a string table", 0), 0u);
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 3, 6, 7}));
  // Undo walks back through every place the string stood; redo forward again.
  for (int pass = 0; pass < 2; ++pass) {
    // Three steps were recorded; the refused "id 7" left none. The first undo turns 6 back into 5,
    // the second moves the row back to 20 and the third back to 2. The second pass repeats this on
    // steps that have been undone and redone once, which fails if a step loses its former ID or
    // place on the way.
    ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
    EXPECT_EQ(Values(doc), (std::vector<int>{1, 3, 5, 7}));
    ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
    EXPECT_EQ(Values(doc), (std::vector<int>{1, 3, 7, 20}));
    // Undo brings the symbol back together with its value, not the number alone.
    EXPECT_EQ(doc.strings()[3]->id, ResourceId::Symbol("IDS_B", 20));
    ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
    EXPECT_EQ(Values(doc), (std::vector<int>{1, 2, 3, 7}));
    EXPECT_EQ(doc.current(), doc.strings()[1].get());
    EXPECT_EQ(doc.current()->text, "b");
    // The bottom of the undo list: loading is not a step, so the command reports 1 and leaves the
    // table alone.
    EXPECT_EQ(doc.OnCommand(kCmdUndo), 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
    EXPECT_EQ(Values(doc), (std::vector<int>{1, 3, 6, 7}));
    EXPECT_EQ(doc.current()->text, "b");
  }
}

// Mixes creation, a text change and two deletions, and checks with the full dump that four undos
// and four redos come back to exactly the same document, current string included.
TEST(Strings, UndoOfCreateDeleteAndTextInAnyDepth) {
  RecordingSite site;
  CStringDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(StringTable({{1, "one"}, {2, "two"}, {5, "five"}}), {}), 0);
  doc.SelectElement(1);
  doc.OnCommand(kCmdNewString);  // 3 after 2
  ASSERT_EQ(doc.Edit("text tab\\there \"\"q\"\""), 0);
  // The text arrives in script notation: \t becomes a tab and a doubled quote a single one. It is
  // the reverse of what WriteScript does.
  EXPECT_EQ(doc.current()->text, "tab\there \"q\"");
  doc.SelectElement(0);
  doc.OnCommand(kCmdDeleteString);  // 1 goes; the row before it does not exist: row 0 is current
  EXPECT_EQ(doc.current(), doc.strings()[0].get());
  doc.SelectElement(2);
  doc.OnCommand(kCmdDeleteString);  // the last: the row above becomes current
  EXPECT_EQ(Values(doc), (std::vector<int>{2, 3}));
  EXPECT_EQ(doc.current()->value(), 3);
  // The dump lists the strings, marks the current one and ends with the undo descriptions, newest
  // first. Equality with it later on therefore covers the rows, the selection and the step list at
  // once.
  const std::string end = doc.Dump();
  EXPECT_NE(end.find("undo: Delete; Delete; Set text; New string\n"), std::string::npos) << end;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(Text(doc, 1), "two");
  for (int i = 0; i < 4; ++i) ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  EXPECT_EQ(doc.Dump(), end);
  EXPECT_EQ(doc.OnCommand(kCmdRedo), 1);
  // A new step after undo drops what could have been redone.
  doc.OnCommand(kCmdUndo);
  // Three of the four steps are left after the single undo, and the new string makes four again.
  // The loop below asks for five undos: the fifth finds nothing to do, and the check after it
  // confirms that the list is empty.
  doc.OnCommand(kCmdNewString);
  EXPECT_EQ(doc.OnCommand(kCmdRedo), 1);
  for (int i = 0; i < 5; ++i) doc.OnCommand(kCmdUndo);
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(doc.OnCommand(kCmdUndo), 1);
}

// A search looks for the text anywhere in a string. "find" starts with the current string itself,
// Find Again with the one behind it, and both go on from the first row after the last, going round
// at most once.
TEST(Strings, FindWithAndWithoutCaseWrapsOnce) {
  RecordingSite site;
  CStringDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(StringTable({{1, "Open"}, {2, "close"}, {3, "REOPEN"}, {4, "none"}}), {}), 0);
  doc.SelectElement(1);
  ASSERT_EQ(doc.Edit("find open"), 0);  // without case, from the current string on
  // "close", the current string, does not contain "open", so the search moves on to "REOPEN" in
  // row 2, which matches when case is ignored.
  EXPECT_EQ(doc.CurrentIndex(), 2);
  ASSERT_EQ(doc.OnCommand(kCmdFindAgain), 0);  // past itself, wrapping to the first
  EXPECT_EQ(doc.CurrentIndex(), 0);
  ASSERT_EQ(doc.Edit("findcase open"), 1);  // with case: none
  EXPECT_EQ(site.boxes, std::vector<std::string>{"2602: \"open\" was not found in the string table"});
  // A search that fails shows the message and leaves the current row where it was.
  EXPECT_EQ(doc.CurrentIndex(), 0);
  ASSERT_EQ(doc.Edit("findcase Open"), 0);  // the current string itself matches
  EXPECT_EQ(doc.CurrentIndex(), 0);
  doc.OnCommand(kCmdFindAgain);  // the only match: back to itself
  EXPECT_EQ(doc.CurrentIndex(), 0);
}

// Three ways a string leaves and enters a document: the saved state, the clipboard block and the
// interface through which the menu editor reads and writes prompts. They differ in what they keep
// and in whether they leave an undo step.
TEST(Strings, StateClipboardAndOtherEditors) {
  RecordingSite site;
  CStringDoc doc(&site);
  Bytes names;
  pf::ByteWriter w(names);
  w.U32(1);
  w.Bytes("IDS_ONE", 8);
  ASSERT_EQ(doc.LoadFromFile(StringTable({{1, "one"}, {2, "tw\"o"}}), names), 0);
  Bytes state;
  ASSERT_EQ(doc.SaveState(state), 0);
  CStringDoc back(&site);
  ASSERT_EQ(back.LoadState(state), 0);
  // The state carries the symbol names as well, which the resource bytes do not, so the reloaded
  // document has the same dump without a separate list of names.
  EXPECT_EQ(back.Dump(), doc.Dump());
  EXPECT_EQ(back.strings()[0]->id, ResourceId::Symbol("IDS_ONE", 1));

  // The clipboard block; a pasted value already taken goes to the next free one.
  CStringItem item;
  ASSERT_TRUE(ReadStringClipboardBlock(StringClipboardBlock(*doc.strings()[1]), item));
  EXPECT_EQ(item.id, doc.strings()[1]->id);
  EXPECT_EQ(item.text, "tw\"o");
  Bytes block = StringClipboardBlock(item);
  // One byte short is enough for the block to be refused, so a damaged clipboard does not give
  // half a string.
  block.pop_back();
  EXPECT_FALSE(ReadStringClipboardBlock(block, item));
  doc.SelectElement(0);
  ASSERT_EQ(doc.OnCommand(kCmdCopy), 0);
  ASSERT_EQ(doc.OnCommand(kCmdPaste), 0);
  // The copied string has value 1. 1 and 2 are taken, so the paste gets 3, and since IDS_ONE still
  // names 1 the new string is left with the bare number.
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(doc.current()->text, "one");
  EXPECT_EQ(doc.current()->id, ResourceId::Number(3));
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 2}));

  // The menu editor's prompts: escaped out, raw in, no undo step.
  RE_IStringTableDoc& prompts = doc;
  // The raw text tw"o comes out with its quote doubled, ready to be shown in a field; a value
  // without a string gives an empty text, not an error.
  EXPECT_EQ(prompts.GetString(2), "tw\"\"o");
  EXPECT_EQ(prompts.GetString(9), "");
  prompts.SetString(ResourceId::Symbol("ID_NINE", 9), "nine");
  prompts.SetString(ResourceId::Number(1), "ONE");
  prompts.SetString(ResourceId::Number(2), "");
  // The three calls cover the three outcomes: an unknown ID creates a string, a known one gets the
  // new text, and an empty text removes the string. That leaves 1 and 9.
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 9}));
  EXPECT_EQ(Text(doc, 0), "ONE");
  EXPECT_EQ(doc.strings()[1]->id, ResourceId::Symbol("ID_NINE", 9));
  EXPECT_TRUE(doc.modified());
  // The paste was undone above, so an empty list means that the three prompt changes recorded
  // nothing, although they did mark the document as modified.
  EXPECT_EQ(doc.undo().UndoDescriptions(), std::vector<std::string>{});
}

// Strings dragged between views: a dropped string takes a free value and records nothing, one
// moved out to another view leaves without a step either.
TEST(Strings, DroppedAndDraggedOutStringsRecordNoStep) {
  RecordingSite site;
  CStringDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(StringTable({{1, "one"}, {2, "two"}, {5, "five"}}), {}), 0);
  CStringItem dragged;
  dragged.id = ResourceId::Number(2);
  dragged.text = "copy of two";
  ASSERT_TRUE(doc.DropString(StringClipboardBlock(dragged)));
  // The dragged value 2 is taken, and the next free one is 3, between 2 and 5.
  EXPECT_EQ(Values(doc), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(doc.current()->text, "copy of two");
  // Three bytes are no complete block; the drop is refused and the list compared further down does
  // not contain anything from it.
  EXPECT_FALSE(doc.DropString({1, 2, 3}));
  doc.SelectElement(0);
  doc.RemoveDraggedString();
  EXPECT_EQ(Values(doc), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(doc.current()->text, "two");  // the row before, or the first
  EXPECT_TRUE(doc.modified());
  EXPECT_EQ(doc.undo().UndoDescriptions(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Accelerator tables

// The 32-bit form of entries {flags, key, command}, the last one marked.
Bytes AccelTable32(const std::vector<std::array<uint16_t, 3>>& entries) {
  Bytes b;
  pf::ByteWriter out(b);
  for (size_t i = 0; i < entries.size(); ++i) {
    // The end flag 0x80 is added to the last entry alone: two entries with flags 1 are written as
    // 0x01 and 0x81. An entry takes 8 bytes, namely flags, key, command and a zero word, and an
    // empty list gives no bytes at all.
    out.U16(static_cast<uint16_t>(entries[i][0] | (i + 1 == entries.size() ? 0x80 : 0)));
    out.U16(entries[i][1]);
    out.U16(entries[i][2]);
    out.U16(0);
  }
  return b;
}

// Checks the name table in both directions. The size of the set proves that the 66 names differ
// from each other, and the loop that the code of a row leads back to that row's name, so no two
// rows may share a code.
TEST(Accel, VirtualKeyNames) {
  std::set<std::string> names;
  for (const VirtualKey& k : kVirtualKeys) {
    EXPECT_LE(std::strlen(k.name), 19u);
    names.insert(k.name);
    EXPECT_EQ(VirtualKeyName(k.code), k.name);
    EXPECT_TRUE(IsVirtualKeyCode(k.code));
  }
  EXPECT_EQ(names.size(), 66u);
  EXPECT_EQ(VirtualKeyName(0x41), "\"A\"");
  EXPECT_EQ(VirtualKeyName(0x35), "\"5\"");
  // Letters and digits have no VK_ name and show as the quoted character. A code that has neither,
  // such as 0xBC, falls back to its decimal number and does not count as a virtual key code.
  EXPECT_EQ(VirtualKeyName(0xBC), "188");
  EXPECT_FALSE(IsVirtualKeyCode(0xBC));
  // Names are taken without regard to case, quoted single letters and digits give their code in
  // capitals, and plain digits are a decimal number. Unknown names, an empty text, two characters
  // or a punctuation mark in quotes, digits followed by a letter, and 70000, which exceeds 65535,
  // are refused.
  struct Case {
    const char* text;
    bool ok;
    uint32_t code;
  } cases[] = {{"vk_f5", true, 0x74},  {"VK_F5", true, 0x74}, {"\"A\"", true, 0x41}, {"\"a\"", true, 0x41},
               {"65", true, 65},       {"0", true, 0},        {"00", true, 0},       {"VK_SCROLL", true, 0x91},
               {"XYZ", false, 0},      {"", false, 0},        {"\"AB\"", false, 0},  {"\"!\"", false, 0},
               {"12a", false, 0},      {"70000", false, 0}};
  for (const Case& c : cases) {
    // Starts with a value that none of the rows expects. 0 is a valid result for the texts "0" and
    // "00", so a parser that reported success without setting the code would pass with a start of
    // 0.
    uint32_t code = 999;
    EXPECT_EQ(ParseVirtualKeyName(c.text, code), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
}

// FormatKey gives the text for the key field, FormatKeyText the one for the list with its
// modifiers in front, in the fixed order Shift, Ctrl, Alt. No Invert does not show in either, and
// the control character 3 is shown as ^C, the letter 64 places above it.
TEST(Accel, KeyTexts) {
  struct Case {
    uint8_t flags;
    uint32_t key;
    const char* field;
    const char* list;
  } cases[] = {
      {kVirtKey | kShift | kControl, 0x70, "VK_F1", "Shift+Ctrl+VK_F1"},
      {kVirtKey | kAlt | kNoInvert, 0x41, "\"A\"", "Alt+\"A\""},
      {kShift | kControl | kAlt, 'x', "x", "x"},  // ASCII keys show no prefixes
      {0, 3, "^C", "^C"},
      {kVirtKey, 0xBC, "188", "188"},
  };
  for (const Case& c : cases) {
    CAccelItem e;
    e.flags = c.flags;
    e.key = c.key;
    EXPECT_EQ(e.FormatKey(), c.field);
    EXPECT_EQ(e.FormatKeyText(), c.list);
  }
}

// Reads tables that end in different ways: with the end flag, with the data, and within an entry.
// The end flag belongs to the file form only, so the document drops it on loading and puts it on
// the last entry again on saving.
TEST(Accel, BinaryFormsStopAtTheEndFlagOrTheBytes) {
  RecordingSite site;
  {
    CAccelDoc doc(&site);
    Bytes data = AccelTable32({{0x0B, 'A', 100}, {0x00, 3, 101}});
    Bytes tail = data;
    tail.insert(tail.end(), {0x01, 0, 'Z', 0, 1, 0, 0, 0});  // behind the end: not read
    ASSERT_EQ(doc.LoadFromFile(tail, {}), 0);
    ASSERT_EQ(doc.entries().size(), 2u);
    EXPECT_EQ(doc.entries()[1]->flags, 0);  // the end flag is not kept
    EXPECT_EQ(doc.entries()[1]->key, 3u);
    Bytes saved;
    ASSERT_EQ(doc.SaveToFile(saved), 0);
    // Equal to the data without the appended entry: what stood behind the end flag is neither read
    // nor carried along.
    EXPECT_EQ(saved, data);
  }
  {
    // Without its end flag a table ends with the bytes; a partial entry is not read.
    Bytes data = AccelTable32({{0x01, 'A', 100}, {0x01, 'B', 101}});
    // Byte 8 is the low byte of the second entry's flags. Clearing its top bit turns 0x81 into
    // 0x01, so no entry marks the end any longer.
    data[8] &= 0x7F;
    // Three more bytes make 19: two whole entries and the beginning of a third, which must not
    // become an entry.
    data.resize(data.size() + 3, 0);
    for (size_t cut : {size_t(0), size_t(7), size_t(8), size_t(15), data.size()}) {
      CAccelDoc doc(&site);
      ASSERT_EQ(doc.LoadFromFile(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut)), {}), 0);
      // Whole entries count: cuts at 0, 7, 8, 15 and 19 bytes give 0, 0, 1, 1 and 2. None of them
      // is an error, unlike a truncated string table.
      EXPECT_EQ(doc.entries().size(), std::min<size_t>(cut / 8, 2)) << cut;
    }
  }
  {
    // The 16-bit form: 5-byte entries, 8-bit flags.
    RecordingSite site16;
    site16.platform = "16";
    CAccelDoc doc(&site16);
    // One byte of flags, then key and command as 16-bit words, low byte first. The first entry is
    // 0x09, a virtual key with Ctrl, for key 0x74 and command 16. The second carries only the end
    // flag 0x80, so its 'q' is an ASCII key for command 17.
    Bytes data = {0x09, 0x74, 0x00, 0x10, 0x00, 0x80 | 0x00, 'q', 0x00, 0x11, 0x00};
    Bytes names;
    pf::ByteWriter w(names);
    w.U32(2);
    w.Bytes("ID_GO", 6);
    w.Bytes("ID_QUIT", 8);
    ASSERT_EQ(doc.LoadFromFile(data, names), 0);
    ASSERT_EQ(doc.entries().size(), 2u);
    EXPECT_EQ(doc.entries()[0]->id, ResourceId::Symbol("ID_GO", 16));
    EXPECT_EQ(doc.entries()[0]->FormatKeyText(), "Ctrl+VK_F5");
    EXPECT_EQ(doc.entries()[1]->id, ResourceId::Symbol("ID_QUIT", 17));
    Bytes saved;
    ASSERT_EQ(doc.SaveToFile(saved), 0);
    EXPECT_EQ(saved, data);
    CAccelDoc cut(&site16);
    // 9 bytes hold one entry of 5 and four fifths of the next, which is left out.
    ASSERT_EQ(cut.LoadFromFile(Bytes(data.begin(), data.begin() + 9), {}), 0);
    EXPECT_EQ(cut.entries().size(), 1u);
  }
  CAccelDoc empty(&site);
  // A byte is put in beforehand, so the check for an empty result shows that SaveToFile clears its
  // output even when there is nothing to write.
  Bytes saved = {1};
  ASSERT_EQ(empty.SaveToFile(saved), 0);
  EXPECT_TRUE(saved.empty());
}

// Covers what changes the spelling of a line: a symbol or a number as command, a control
// character, the quote and backslash that need escaping, and a virtual key with and without a
// name. Flags 0x1F set all five keywords, which fixes their order: VIRTKEY, NOINVERT, SHIFT,
// CONTROL, ALT.
TEST(Accel, ScriptStatement) {
  RecordingSite site;
  site.memflags = "DISCARDABLE";
  CAccelDoc doc(&site);
  Bytes names;
  pf::ByteWriter w(names);
  w.U32(1);
  w.Bytes("ID_ONE", 7);
  ASSERT_EQ(doc.LoadFromFile(AccelTable32({{0x00, 3, 1}, {0x01, 0x41, 2}, {0x00, '"', 3}, {0x1F, 0x74, 4},
                                           {0x02, '\\', 5}}),
                             names),
            0);
  std::string text;
  ASSERT_EQ(doc.WriteScript(text), 0);
  EXPECT_EQ(text,
            "IDR_TABLE\tACCELERATORS DISCARDABLE\r\nBEGIN\r\n"
            "\t\"^C\",\tID_ONE,\tASCII\r\n"
            "\t\"A\",\t2,\tVIRTKEY\r\n"
            "\t\"\"\"\",\t3,\tASCII\r\n"
            "\tVK_F5,\t4,\tVIRTKEY,\tNOINVERT,\tSHIFT,\tCONTROL,\tALT\r\n"
            "\t\"\\\\\",\t5,\tASCII,\tNOINVERT\r\n"
            "END\r\n");
}

// CaptureKeys takes the keys as text and returns what the capture made of them. Letters are
// captured as virtual keys, so "a" gives 0x41 with kVirtKey, whereas the comma is captured as an
// ASCII character without flags. Escape and a mouse click end the capture with no key and no
// flags.
TEST(Accel, CaptureLoop) {
  struct Case {
    const char* keys;
    CaptureOutcome::What what;
    uint32_t key;
    uint8_t flags;
  } cases[] = {
      {"Ctrl+Shift+VK_F5", CaptureOutcome::Captured, 0x74, 0x0D},
      {",", CaptureOutcome::Captured, ',', 0},
      {"a", CaptureOutcome::Captured, 0x41, kVirtKey},
      {"Alt+x", CaptureOutcome::Captured, 0x58, kVirtKey | kAlt},
      {"Ctrl+VK_DELETE", CaptureOutcome::Captured, 0x2E, kVirtKey | kControl},
      {"Esc", CaptureOutcome::Cancel, 0, 0},
      {"Ctrl+click", CaptureOutcome::Cancel, 0, 0},
  };
  for (const Case& c : cases) {
    CaptureOutcome o = CaptureKeys(c.keys);
    EXPECT_EQ(o.what, c.what) << c.keys;
    EXPECT_EQ(o.key, c.key) << c.keys;
    EXPECT_EQ(o.flags, c.flags) << c.keys;
  }
  // Shift, Ctrl and Alt alone go on waiting.
  for (uint32_t code : {16u, 17u, 18u})
    EXPECT_EQ(KeyCaptureStep(CaptureEvent::KeyDown, code, true, true, false).what, CaptureOutcome::Continue);
  // With Alt held the key arrives as a system key event. 0xBC has no VK_ name, yet it is captured
  // like the others: a name is not needed to take a key.
  EXPECT_EQ(KeyCaptureStep(CaptureEvent::SysKeyDown, 0xBC, false, false, true).flags, kVirtKey | kAlt);
  // A lower-case character event gives the capital letter, which is also the virtual key code of
  // that letter.
  EXPECT_EQ(KeyCaptureStep(CaptureEvent::Char, 'q', false, false, false).key, uint32_t('Q'));
}

// The interface the menu editor uses addresses an entry by its command value. A command that has
// an entry gets its key replaced, one without gets a new entry, and either way it is one undo
// step.
TEST(Accel, CapturedKeyChangesTheCommandsEntryOrAddsOne) {
  RecordingSite site;
  CAccelDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(AccelTable32({{0x0B, 'O', 100}, {0x01, 0x70, 200}}), {}), 0);
  doc.SelectElement(1);
  RE_IAccelTableDoc& keys = doc;
  // The captured flags replace the old ones as a whole. 0x0B, a virtual key with No Invert and
  // Ctrl, becomes 0x0D, a virtual key with Shift and Ctrl, so No Invert is lost until the step is
  // undone.
  keys.SetCapturedKey(ResourceId::Number(100), 0x74, 0x0D);
  ASSERT_EQ(doc.entries().size(), 2u);
  EXPECT_EQ(doc.entries()[0]->FormatKeyText(), "Shift+Ctrl+VK_F5");
  EXPECT_EQ(doc.current(), doc.entries()[1].get());  // the current entry stays
  std::string text;
  ASSERT_TRUE(keys.GetKeyText(100, text));
  EXPECT_EQ(text, "Shift+Ctrl+VK_F5");
  EXPECT_FALSE(keys.GetKeyText(300, text));
  // A command without an entry gets a new one with the key captured, also after undo and redo.
  keys.SetCapturedKey(ResourceId::Symbol("ID_NEW", 300), 'N', kVirtKey | kAlt);
  ASSERT_EQ(doc.entries().size(), 3u);
  EXPECT_EQ(doc.undo().UndoDescriptions(), (std::vector<std::string>{"New entry", "Set key"}));
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
    EXPECT_EQ(doc.entries().size(), 2u);
    ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
    EXPECT_EQ(doc.entries()[0]->FormatKeyText(), "Ctrl+\"O\"");
    // The list text does not show No Invert, so the flags are compared as well: 0x0B has to come
    // back with that bit, not just with Ctrl.
    EXPECT_EQ(doc.entries()[0]->flags, 0x0B);
    ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
    EXPECT_EQ(doc.entries()[0]->FormatKeyText(), "Shift+Ctrl+VK_F5");
    ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
    ASSERT_EQ(doc.entries().size(), 3u);
    // Redo has to bring the new entry back with its command and the captured key, not with the
    // defaults a fresh entry starts with.
    EXPECT_EQ(doc.entries()[2]->id, ResourceId::Symbol("ID_NEW", 300));
    EXPECT_EQ(doc.entries()[2]->FormatKeyText(), "Alt+\"N\"");
  }
  keys.RemoveKey(300);
  keys.RemoveKey(999);  // none: nothing changes
  EXPECT_EQ(doc.entries().size(), 2u);
  // A single undo returns the entry for 300. That works only if the removal of the absent 999
  // before it recorded no step of its own.
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.entries().size(), 3u);
}

TEST(Accel, PropertyPageEdits) {
  RecordingSite site;
  CAccelDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(AccelTable32({{0x00, 'a', 100}, {0x1F, 0x70, 200}}), {}), 0);
  doc.SelectElement(0);
  // The steps run on the same entry one after another, so a row starts from the key the row above
  // left. Rows must not be reordered or removed without tracing the key texts again.
  struct Step {
    const char* request;
    int result;
    const char* key;  // the entry's list text afterwards
    const char* box;  // the message shown, if any
  } steps[] = {
      {"key ^c", 0, "^C", nullptr},
      {"key ab", 1, "^C", "3213: Invalid ASCII key name.  Please enter a single character."},
      {"key ^!", 1, "^C", "3213: Invalid ASCII key name.  Please enter a single character."},
      {"key ", 1, "^C", "3212: Please enter a key name or select one from the list"},
      {"key z", 0, "Z", nullptr},
      {"ctrl", 1, "Z", nullptr},  // disabled for ASCII keys
      {"virtual", 0, "\"Z\"", nullptr},
      {"ctrl", 0, "Ctrl+\"Z\"", nullptr},
      {"key XYZ", 1, "Ctrl+\"Z\"", nullptr},
      {"key vk_f5", 0, "Ctrl+VK_F5", nullptr},
      {"nexttyped Shift+VK_F2", 0, "Shift+VK_F2", nullptr},
      {"nexttyped Esc", 0, "Shift+VK_F2", nullptr},
  };
  for (const Step& st : steps) {
    // Cleared before each request, so a message counts for the step that showed it.
    site.boxes.clear();
    EXPECT_EQ(doc.Edit(st.request), st.result) << st.request;
    // Checked after refused requests too: the key then has to be the one from the row before. The
    // Escape row is different: it is accepted with result 0 and still changes nothing.
    EXPECT_EQ(doc.current()->FormatKeyText(), st.key) << st.request;
    if (st.box) {
      EXPECT_EQ(site.boxes, std::vector<std::string>{st.box}) << st.request;
    } else if (std::string(st.request) == "key XYZ") {
      ASSERT_EQ(site.boxes.size(), 1u);
      EXPECT_EQ(site.boxes[0].rfind("3214: Invalid virtual key name.", 0), 0u);
    } else {
      EXPECT_TRUE(site.boxes.empty()) << st.request;
    }
  }
  // Virtual Key to ASCII clears Ctrl, Shift and Alt and keeps No Invert, without an undo step.
  doc.SelectElement(1);
  // The entry has flags 0x1F. Turned into an ASCII key it keeps 0x02, No Invert, alone. The count
  // of steps is taken before, since the steps of the loop above are still in the list.
  size_t steps_before = doc.undo().UndoDescriptions().size();
  ASSERT_EQ(doc.Edit("ascii"), 0);
  EXPECT_EQ(doc.current()->flags, kNoInvert);
  EXPECT_EQ(doc.undo().UndoDescriptions().size(), steps_before);
  // Undo of the key changes walks back to the loaded key, any number of times.
  doc.SelectElement(0);
  while (doc.OnCommand(kCmdUndo) == 0) {
  }
  // The command returns nonzero when there is nothing left, which ends the loop. The entry is then
  // back at the ASCII "a" it was loaded with, through the changes of key, type and modifiers.
  EXPECT_EQ(doc.entries()[0]->FormatKeyText(), "a");
  while (doc.OnCommand(kCmdRedo) == 0) {
  }
  EXPECT_EQ(doc.entries()[0]->FormatKeyText(), "Shift+VK_F2");
}

// Empties a table of three entries row by row, fills it again with undo and then goes on to new
// entries, paste and the saved state with the same document.
TEST(Accel, DeleteSelectsTheRowAboveAndTheOnlyRowLeavesNone) {
  RecordingSite site;
  CAccelDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(AccelTable32({{1, 'A', 1}, {1, 'B', 2}, {1, 'C', 3}}), {}), 0);
  doc.SelectElement(2);
  ASSERT_EQ(doc.OnCommand(kCmdDeleteEntry), 0);
  EXPECT_EQ(doc.CurrentIndex(), 1);
  doc.SelectElement(0);
  ASSERT_EQ(doc.OnCommand(kCmdDeleteEntry), 0);
  // There is no row above row 0, so the entry that moves up into it becomes current. With the last
  // entry gone there is no current one, and a further deletion is refused.
  EXPECT_EQ(doc.CurrentIndex(), 0);
  ASSERT_EQ(doc.OnCommand(kCmdDeleteEntry), 0);
  EXPECT_EQ(doc.current(), nullptr);
  EXPECT_EQ(doc.OnCommand(kCmdDeleteEntry), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  Bytes saved;
  doc.SaveToFile(saved);
  // The comparison covers the order as well as the end flag, which has to sit on the last entry
  // again after the three undos.
  EXPECT_EQ(saved, AccelTable32({{1, 'A', 1}, {1, 'B', 2}, {1, 'C', 3}}));
  // New entries: a fresh name and command value each; Paste moves a taken value up.
  CAccelItem* a = doc.NewEntry();
  // New command values start at 32771. The name gets a number when IDM_ITEM is already in use, so
  // the second entry is IDM_ITEM1 with 32772. The flags 0x0B stand for a virtual key with No
  // Invert and Ctrl.
  EXPECT_EQ(a->id, ResourceId::Symbol("IDM_ITEM", 32771));
  EXPECT_EQ(a->flags, 0x0B);
  EXPECT_EQ(a->key, 1u);
  EXPECT_EQ(doc.NewEntry()->id, ResourceId::Symbol("IDM_ITEM1", 32772));
  doc.SelectElement(0);
  ASSERT_EQ(doc.OnCommand(kCmdCopy), 0);
  ASSERT_EQ(doc.OnCommand(kCmdPaste), 0);
  // The copied entry has command 1; 1, 2 and 3 are taken, so it becomes 4, without a name. Its key
  // is kept, since two entries may share one.
  EXPECT_EQ(doc.current()->id, ResourceId::Number(4));
  EXPECT_EQ(doc.current()->key, uint32_t('A'));
  EXPECT_EQ(doc.undo().UndoDescriptions().front(), "Paste");
  Bytes state;
  ASSERT_EQ(doc.SaveState(state), 0);
  CAccelDoc back(&site);
  ASSERT_EQ(back.LoadState(state), 0);
  Bytes ours, theirs;
  doc.SaveToFile(ours);
  back.SaveToFile(theirs);
  EXPECT_EQ(theirs, ours);
  ASSERT_EQ(back.entries().size(), doc.entries().size());
  // The saved resource holds command values but no names, so equal bytes do not prove that the
  // symbols came through the state. The IDs are compared on their own.
  for (size_t i = 0; i < doc.entries().size(); ++i) EXPECT_EQ(back.entries()[i]->id, doc.entries()[i]->id);
  state.pop_back();
  CAccelDoc broken(&site);
  EXPECT_LT(broken.LoadState(state), 0);
  // A state that ends one byte early must leave the document empty, not with the entries read up
  // to that point.
  EXPECT_TRUE(broken.entries().empty());
}

// ---------------------------------------------------------------------------------------------
// Menus

// A normal-form menu written by hand: the header, then records {flags, [id,] 8-bit or 16-bit text}.
struct MenuBytes {
  Bytes b;
  // Appends to b, which is declared ahead of it because members are initialised in the order of
  // their declaration.
  pf::ByteWriter out{b};
  bool is32;
  explicit MenuBytes(bool is32 = true) : is32(is32) {
    // Two zero words are the header of the normal form. On their own they are already a valid
    // empty menu.
    out.U16(0);
    out.U16(0);
  }
  void Text(const std::string& t) {
    // 16 bits a character in the 32-bit form, 8 in the other. The cast to uint8_t keeps a
    // character above 0x7F from being widened with its sign.
    for (char c : t) is32 ? out.U16(static_cast<uint8_t>(c)) : out.U8(static_cast<uint8_t>(c));
    is32 ? out.U16(0) : out.U8(0);
  }
  // Returns the object so that calls chain in the order of the file. There is no call that closes
  // a popup: the item that carries kMfEnd is the last of its level, and what follows belongs to
  // the level above.
  MenuBytes& Item(uint16_t flags, uint16_t id, const std::string& t) {
    out.U16(flags);
    out.U16(id);
    Text(t);
    return *this;
  }
  // A popup's record has no ID between flags and text in the normal form. The records after it are
  // its children until one of them carries kMfEnd.
  MenuBytes& Popup(uint16_t flags, const std::string& t) {
    out.U16(static_cast<uint16_t>(flags | kMfPopup));
    Text(t);
    return *this;
  }
};

// Cuts the dump in front of the list of undo steps, so two documents with the same items compare
// equal whatever led to them.
std::string Tree(CMenuEditorDoc& doc) {
  std::string d = doc.Dump();
  return d.substr(0, d.find("undo:"));
}

// The tree without the current item's mark.
std::string Shape(CMenuEditorDoc& doc) {
  std::string t = Tree(doc);
  // Goes from line start to line start. The break is needed for a text without a final line end:
  // find would return npos, npos + 1 is 0, and the loop would begin again at the first line.
  for (size_t at = 0; at < t.size(); at = t.find('\n', at) + 1) {
    if (t[at] == '*') t[at] = ' ';
    if (t.find('\n', at) == std::string::npos) break;
  }
  return t;
}

// Builds a menu with two popups and compares the tree, then the bytes written from it. The end
// flags do not show in the tree: the reader turns them into the "End of popup" rows, and the
// writer puts them back on the last item of each level.
TEST(Menu, NormalFormReadsSeparatorsItemsAndEndFlags) {
  RecordingSite site;
  CMenuEditorDoc doc(&site);
  MenuBytes m;
  // Both the third and the fourth record have ID 0. What makes the first of them a separator is
  // the empty text; "zero" stays a plain item.
  m.Popup(0, "&File").Item(0, 7, "&Open\tCtrl+O").Item(0, 0, "").Item(0, 0, "zero").Item(kMfEnd | kMfChecked, 8, "x");
  // The end flag on the popup marks it as the last element of the menu bar; the one on "&About"
  // closes the popup itself. A last popup needs both.
  m.Popup(kMfEnd | kMfHelp, "Help").Item(kMfEnd, 9, "&About");
  Bytes names;
  pf::ByteWriter w(names);
  w.U32(2);
  w.Bytes("ID_OPEN", 8);
  w.Bytes("", 1);
  ASSERT_EQ(doc.LoadFromFile(m.b, names), 0);
  EXPECT_EQ(Tree(doc),
            "* 0 menu bar\n"
            "  1   popup \"&File\"\n"
            "  2     item \"&Open\\tCtrl+O\" ID_OPEN=7\n"
            "  3     separator\n"
            "  4     item \"zero\" 0\n"  // ID 0 with a text: a plain item
            "  5     item \"x\" 8 flags 0x0008\n"
            "  6     End of popup\n"
            "  7   popup \"Help\" flags 0x4000\n"
            "  8     item \"&About\" 9\n"
            "  9     End of popup\n"
            "  10   End of popup\n");
  EXPECT_EQ(doc.menuBar()->children[0]->children[0]->text, "&Open\tCtrl+O");
  Bytes saved;
  ASSERT_EQ(doc.SaveToFile(saved), 0);
  // Byte for byte the input, so flags such as kMfHelp and kMfChecked and the position of the end
  // flags survive loading and saving.
  EXPECT_EQ(saved, m.b);
  // The 16-bit form: 8-bit characters.
  RecordingSite site16;
  site16.platform = "16";
  CMenuEditorDoc doc16(&site16);
  MenuBytes m16(false);
  m16.Popup(kMfEnd, "A").Item(kMfEnd, 1, "b");
  ASSERT_EQ(doc16.LoadFromFile(m16.b, {}), 0);
  ASSERT_EQ(doc16.SaveToFile(saved), 0);
  EXPECT_EQ(saved, m16.b);
}

TEST(Menu, DamagedMenusFailWithMessage2013AndAnEmptyMenuBar) {
  MenuBytes m;
  m.Popup(0, "&File").Item(kMfEnd, 7, "Open").Item(kMfEnd, 8, "Top");
  // Ends the data after each possible number of bytes. A cut between two records is damage as
  // well, because the level that is open there has not seen its end flag.
  for (size_t cut = 0; cut < m.b.size(); ++cut) {
    if (cut == 4) continue;  // the header alone: an empty menu
    RecordingSite site;
    CMenuEditorDoc doc(&site);
    EXPECT_EQ(doc.LoadFromFile(Bytes(m.b.begin(), m.b.begin() + static_cast<std::ptrdiff_t>(cut)), {}), kErrBadMenu)
        << cut;
    EXPECT_EQ(site.boxes, std::vector<std::string>{"2013: The menu resource contains an invalid header"}) << cut;
    // A failed load leaves the bar and its end marker, the two rows of an empty menu.
    EXPECT_EQ(doc.Rows().size(), 2u) << cut;
  }
  // A level without its end flag runs into the end of the data.
  MenuBytes open;
  // "b" closes the popup, but "c" on the menu bar has no end flag, so the reader expects another
  // record and finds none.
  open.Popup(0, "A").Item(kMfEnd, 1, "b").Item(0, 2, "c");
  RecordingSite site;
  CMenuEditorDoc doc(&site);
  EXPECT_EQ(doc.LoadFromFile(open.b, {}), kErrBadMenu);
  // Headers other than (0, 0) and (1, 4).
  for (Bytes header : {Bytes{1, 0, 2, 0, 0, 0, 0, 0}, Bytes{0, 0, 4, 0}, Bytes{2, 0, 0, 0}}) {
    RecordingSite s;
    CMenuEditorDoc d(&s);
    EXPECT_EQ(d.LoadFromFile(header, {}), kErrBadMenu);
    EXPECT_EQ(s.boxes.size(), 1u);
  }
  // Nesting far deeper than any menu is damage, not a stack overflow.
  Bytes deep = {0, 0, 0, 0};
  // One more popup inside the previous one per 4 bytes: the popup flag 0x10 and an empty text. A
  // reader that calls itself for each level without a limit would need 100000 nested calls here.
  for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {0x10, 0, 0, 0});
  CMenuEditorDoc d(&site);
  EXPECT_EQ(d.LoadFromFile(deep, {}), kErrBadMenu);
  CMenuEditorDoc empty(&site);
  EXPECT_EQ(empty.LoadFromFile(Bytes{0, 0, 0, 0}, {}), 0);
  Bytes saved;
  ASSERT_EQ(empty.SaveToFile(saved), 0);
  // A menu without items is written as its header alone, the same four bytes it was read from.
  EXPECT_EQ(saved, (Bytes{0, 0, 0, 0}));
}

// The extended form as windres writes it: the last record's text ends the data without the
// padding to a multiple of 4 (the data is 66 bytes); read, and written back with the padding.
TEST(Menu, AnExtendedMenuWhoseLastTextIsNotPaddedIsRead) {
  // The offsets: 8 bytes of header, then the popup with 14 bytes of fields and 12 of text up to
  // 34. Two bytes of padding lead to 36, and the help ID ends at 40. The item adds 14 + 12 and
  // ends at 66, two bytes short of the next multiple of 4.
  const Bytes windres = {0x01, 0x00, 0x04, 0x00, 0, 0, 0, 0,
                         // POPUP "&File", 300: type, state, ID, flags 0x81, text, padding, help ID
                         0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0, 0x81, 0x00, '&', 0, 'F', 0, 'i', 0, 'l', 0, 'e', 0, 0, 0,
                         0, 0, 0, 0, 0, 0,
                         // MENUITEM "&Open", 100, the end of the popup: no padding after the text
                         0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0, 0, 0x80, 0x00, '&', 0, 'O', 0, 'p', 0, 'e', 0, 'n', 0, 0, 0};
  ASSERT_EQ(windres.size(), 66u);
  RecordingSite site;
  site.platform = "ext";
  CMenuEditorDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile(windres, {}), 0) << (site.boxes.empty() ? "" : site.boxes.front());
  ASSERT_EQ(doc.menuBar()->children.size(), 2u);  // "&File" and the bar's end
  const CMenuItem& popup = *doc.menuBar()->children[0];
  EXPECT_EQ(popup.text, "&File");
  EXPECT_EQ(popup.id->value, 300);
  ASSERT_EQ(popup.children.size(), 2u);
  EXPECT_EQ(popup.children[0]->text, "&Open");
  EXPECT_EQ(popup.children[0]->id->value, 100);
  Bytes saved;
  ASSERT_EQ(doc.SaveToFile(saved), 0);
  Bytes padded = windres;
  padded.insert(padded.end(), {0, 0});
  EXPECT_EQ(saved, padded);
  // Cut inside the last text it is damaged still.
  CMenuEditorDoc cut(&site);
  // Three bytes less take away the final zero and part of the last letter. Absent padding is
  // accepted, an unfinished text is not.
  EXPECT_LT(cut.LoadFromFile(Bytes(windres.begin(), windres.end() - 3), {}), 0);
}

// The ID field of a popup: "N/A" in the normal form; in the extended form the popup's ID, which
// "[None]" takes away (written as 0) as one undo step.
TEST(Menu, AnExtendedPopupsIdMayBeNoneInTheIdField) {
  // The same new menu in both forms. The record of a popup has a place for an ID in the extended
  // form only, so the normal form is done after the first two checks.
  for (const char* platform : {"32", "ext"}) {
    SCOPED_TRACE(platform);
    RecordingSite site;
    site.platform = platform;
    CMenuEditorDoc doc(&site);
    doc.InitNewResource();
    ASSERT_EQ(doc.SelectElement(1), 0);  // the popup
    const bool extended = std::string(platform) == "ext";
    EXPECT_EQ(doc.CurrentIdMayBeNone(), extended);
    EXPECT_EQ(doc.CurrentId().has_value(), extended);
    if (!extended) continue;
    EXPECT_EQ(doc.CurrentId()->value, 32771);
    ASSERT_EQ(doc.Edit("noid"), 0);
    EXPECT_FALSE(doc.CurrentId().has_value());
    EXPECT_EQ(doc.undo().UndoDescriptions().front(), "Set id");
    Bytes saved;
    ASSERT_EQ(doc.SaveToFile(saved), 0);
    pf::ByteReader in(saved);
    // Past the 8 bytes of header. The first record is the popup's; its third field, the ID, has to
    // be 0 once the ID is taken away.
    in.Skip(8);
    EXPECT_EQ(in.U32(), 0u);  // type
    EXPECT_EQ(in.U32(), 0u);  // state
    EXPECT_EQ(in.U32(), 0u) << "the popup's ID";
    ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
    ASSERT_TRUE(doc.CurrentId().has_value());
    // "None" is a state of its own and not the number 0, so undo has to restore the former ID
    // together with the fact that there is one.
    EXPECT_EQ(doc.CurrentId()->value, 32771);
    ASSERT_EQ(doc.Edit("id 300"), 0);
    EXPECT_EQ(doc.CurrentId()->value, 300);
    // A plain item's ID is never none.
    ASSERT_EQ(doc.SelectElement(2), 0);
    EXPECT_FALSE(doc.CurrentIdMayBeNone());
    // Refused for the plain item in row 2, also in the extended form: the choice exists for popups
    // alone.
    EXPECT_EQ(doc.Edit("noid"), 1);
  }
}

// Builds a menu through commands, reads the saved bytes field by field without the editor's own
// reader, and then checks that reader and the MENUEX statement against the same menu.
TEST(Menu, ExtendedFormAlignsRecordsAndKeepsPopupIdsAndHelpIds) {
  RecordingSite site;
  site.platform = "ext";
  CMenuEditorDoc doc(&site);
  doc.InitNewResource();
  CMenuItem* popup = doc.menuBar()->children[0].get();
  popup->helpId = 77;
  doc.SelectElement(2);
  // Goes in after the item in row 2 and becomes current, so the next new item follows it. The
  // popup then holds an item, a separator and the item "Odd", in this order.
  doc.OnCommand(kCmdNewSeparator);
  doc.OnCommand(kCmdNewItem);
  // Three characters and the terminating zero take 8 bytes after 14 bytes of fields. The record
  // ends at 22 and needs 2 bytes of padding, which the other texts here might not call for.
  ASSERT_EQ(doc.Edit("text Odd"), 0);  // 3 characters: padding after the text
  ASSERT_EQ(doc.Edit("flag checked"), 0);
  Bytes saved;
  ASSERT_EQ(doc.SaveToFile(saved), 0);
  // Header (1, 4, help 0), then records at multiples of 4.
  pf::ByteReader in(saved);
  EXPECT_EQ(in.U16(), 1);
  EXPECT_EQ(in.U16(), 4);
  EXPECT_EQ(in.U32(), 0u);
  struct Record {
    uint32_t type, state, id;
    uint16_t flags;
    std::string text;
  };
  std::vector<Record> records;
  std::vector<size_t> starts;
  while (!in.atEnd()) {
    RU_AlignReader(in, 0);
    starts.push_back(in.position());
    // The calls stand in a braced list because the language then evaluates them from left to
    // right. As function arguments in parentheses they could run in another order and the fields
    // would be mixed up.
    Record r{in.U32(), in.U32(), in.U32(), in.U16(), {}};
    RU_ReadText16(in, r.text);
    RU_AlignReader(in, 0);
    // Bit 0 marks a popup. Only then does a 32-bit help ID follow the padded text; for a plain
    // item the next record starts there.
    if (r.flags & 1) {
      EXPECT_EQ(in.U32(), 77u);
    }
    records.push_back(r);
    ASSERT_TRUE(in.ok());
  }
  // Popup, item, separator and "Odd". The end markers of the tree are no records; the flag 0x80 on
  // the last element of a level stands for them, which is why the popup has 0x81 and "Odd" has
  // 0x80.
  ASSERT_EQ(records.size(), 4u);
  for (size_t s : starts) EXPECT_EQ(s % 4, 0u);
  EXPECT_EQ(starts[0], 8u);
  EXPECT_EQ(records[0].id, 32771u);  // the popup's ID
  EXPECT_EQ(records[0].flags, 0x81);
  // In this form the separator is told by its type, and the check mark of the next record sits in
  // the state field; in the normal form both share one word of flags.
  EXPECT_EQ(records[2].type, 0x0800u);
  EXPECT_EQ(records[3].state, uint32_t{kMfChecked});
  EXPECT_EQ(records[3].flags, 0x80);
  EXPECT_EQ(records[3].text, "Odd");
  CMenuEditorDoc back(&site);
  ASSERT_EQ(back.LoadFromFile(saved, {}), 0);
  EXPECT_EQ(back.menuBar()->children[0]->id->value, 32771);
  EXPECT_EQ(back.menuBar()->children[0]->helpId, 77u);
  Bytes again;
  ASSERT_EQ(back.SaveToFile(again), 0);
  EXPECT_EQ(again, saved);
  std::string text;
  ASSERT_EQ(doc.WriteScript(text), 0);
  // The values after the text are positional: ID, type, state, help ID. One that is not set leaves
  // its comma if another follows, as in ", , , 77", where type and state are empty. Values at the
  // end are left out together with their commas.
  EXPECT_EQ(text,
            "IDR_TABLE\tMENUEX \r\nBEGIN\r\n"
            "    POPUP \"Popup menu\", IDM_ITEM, , , 77\r\n"
            "    BEGIN\r\n"
            "        MENUITEM \"Item\", IDM_ITEM1\r\n"
            "        MENUITEM \"\", , 0x0800 /*MFT_SEPARATOR*/\r\n"
            "        MENUITEM \"Odd\", IDM_ITEM2, , 0x0008 /*MF_CHECKED*/\r\n"
            "    END\r\n"
            "END\r\n");
}

TEST(Menu, OutlineGeometryAndGestures) {
  RecordingSite site;
  CMenuEditorDoc doc(&site);
  doc.InitNewResource();  // bar, popup, item, end of popup, end of bar
  // Rows 12 pixels high, 6 pixels a character of their text (end markers and the bar 30 wide).
  auto measure = [](const CMenuItem& item, int& w, int& h) {
    // A fixed measure in place of a font, so the positions can be worked out by hand: "Item" is 4
    // * 6 = 24 pixels wide.
    w = item.text.empty() ? 30 : static_cast<int>(item.text.size()) * 6;
    h = 12;
  };
  std::vector<OutlineRow> rows = LayoutOutline(doc.menuBar(), measure);
  // A level adds 16 to x and a row adds 12 to y, starting at 10, 10. The end marker of a popup is
  // as far in as the items it closes, so the one in row 3 stands at 42 and the bar's own in row 4
  // at 26.
  ASSERT_EQ(rows.size(), 5u);
  struct Place {
    int x, y;
  } places[] = {{10, 10}, {26, 22}, {42, 34}, {42, 46}, {26, 58}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].x, places[i].x) << i;
    EXPECT_EQ(rows[i].y, places[i].y) << i;
  }
  CMenuItem* hit = nullptr;
  int zone = 0;
  ASSERT_TRUE(HitOutline(rows, 26 + 19, 22, hit, zone));  // the popup's icon
  EXPECT_EQ(hit, doc.menuBar()->children[0].get());
  EXPECT_EQ(zone, 1);
  // The text begins 20 pixels right of the row's x, behind the icon, and a row of height 12 that
  // starts at 34 still includes y = 45.
  ASSERT_TRUE(HitOutline(rows, 42 + 20, 34 + 11, hit, zone));  // the item's text
  EXPECT_EQ(hit->text, "Item");
  EXPECT_EQ(zone, 2);
  EXPECT_FALSE(HitOutline(rows, 42 + 20 + 24, 34, hit, zone));  // right of "Item" (24 wide)
  EXPECT_FALSE(HitOutline(rows, 5, 5, hit, zone));
  // A collapsed popup hides its rows.
  doc.SelectElement(1);
  ASSERT_EQ(doc.OnCommand(kCmdExpand), 0);
  rows = LayoutOutline(doc.menuBar(), measure);
  // The bar, the popup and the bar's end marker remain. The last one moves up to 10 + 2 * 12 = 34,
  // the place the item had.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].y, 34);
  EXPECT_TRUE(rows[2].item->IsEndMarker());
  // Drags start beyond 5 pixels; separators keep off the menu bar and the first two levels' ends.
  EXPECT_FALSE(OutlineDragStarts(5, -5));
  EXPECT_TRUE(OutlineDragStarts(6, 0));
  EXPECT_TRUE(OutlineDragStarts(0, -6));
  CMenuItem separator(nullptr, kMfSeparator);
  CMenuItem* popup = doc.menuBar()->children[0].get();
  // The first argument is the item dragged, the second the row it is dropped on. What counts is
  // where the item would land: on the bar, or after an end marker that close to the top, a
  // separator would sit on the menu bar.
  EXPECT_FALSE(OutlineDropAllowed(separator, *doc.menuBar()));
  EXPECT_FALSE(OutlineDropAllowed(separator, *doc.menuBar()->EndMarker()));  // depth 1
  EXPECT_FALSE(OutlineDropAllowed(separator, *popup->EndMarker()));          // depth 2
  EXPECT_TRUE(OutlineDropAllowed(separator, *popup->children[0]));
  EXPECT_TRUE(OutlineDropAllowed(*popup->children[0], *doc.menuBar()));
}

// An ID typed into the property window's ID field is one "Set id" step in the menu and the
// accelerator editors: undo gives the former ID back, redo the new one; the same ID records
// nothing.
// The commands whose IDs the duplicate check compares: plain items only, and in the extended form
// the popups that have an ID too; separators and end markers never. A new ID given to one of them
// is one "Set id" step; the menu bar and a separator take none.
TEST(Menu, TheDuplicateCheckSeesTheCommandsAndSetsTheirIdsAsSteps) {
  for (const char* platform : {"32", "ext"}) {
    SCOPED_TRACE(platform);
    RecordingSite site;
    site.platform = platform;
    CMenuEditorDoc doc(&site);
    doc.InitNewResource();  // a popup with one item
    // Rows are 0 the bar, 1 the popup and 2 the item. The new separator goes in after the item as
    // row 3 and becomes current, which is why the "id 300" that follows addresses it and is
    // refused.
    ASSERT_EQ(doc.SelectElement(2), 0);
    ASSERT_EQ(doc.OnCommand(kCmdNewSeparator), 0);
    ASSERT_EQ(doc.Edit("id 300"), 1);  // the separator
    ASSERT_EQ(doc.SelectElement(2), 0);
    ASSERT_EQ(doc.Edit("id IDM_A=40"), 0);
    std::vector<CMenuItem*> rows = doc.Rows();
    CMenuItem* popup = rows[1];
    CMenuItem* item = rows[2];
    CMenuItem* separator = rows[3];
    ASSERT_TRUE(separator->IsSeparator());
    const bool extended = std::string(platform) == "ext";
    // The order of the rows is part of the expectation: the popup comes before its item.
    const std::vector<CMenuItem*> expected =
        extended ? std::vector<CMenuItem*>{popup, item} : std::vector<CMenuItem*>{item};
    EXPECT_EQ(doc.IdItems(), expected);
    // The number of steps is taken after the setup, so the comparison below sees what
    // SetItemIDStep alone adds.
    const size_t steps = doc.undo().UndoDescriptions().size();
    EXPECT_TRUE(doc.SetItemIDStep(item, ResourceId::Symbol("IDM_A1", 41)));
    EXPECT_EQ(*item->id, ResourceId::Symbol("IDM_A1", 41));
    EXPECT_EQ(doc.undo().UndoDescriptions().size(), steps + 1);
    EXPECT_EQ(doc.undo().UndoDescriptions().front(), "Set id");
    EXPECT_FALSE(doc.SetItemIDStep(separator, ResourceId::Number(42)));
    EXPECT_FALSE(doc.SetItemIDStep(doc.menuBar(), ResourceId::Number(42)));
    // A refusal must not leave an ID behind either.
    EXPECT_FALSE(separator->id.has_value());
    ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
    EXPECT_EQ(*item->id, ResourceId::Symbol("IDM_A", 40));
  }
}

// Runs one and the same sequence over a menu and an accelerator table through their common
// interface.
TEST(Menu, IdChangesOfItemsAndEntriesAreOneUndoStepEach) {
  RecordingSite site;
  MenuBytes m;
  m.Popup(kMfEnd, "&File").Item(kMfEnd, 100, "&Open");
  CMenuEditorDoc menu(&site);
  ASSERT_EQ(menu.LoadFromFile(m.b, {}), 0);
  ASSERT_EQ(menu.SelectElement(2), 0);
  CAccelDoc accel(&site);
  ASSERT_EQ(accel.LoadFromFile(AccelTable32({{kVirtKey | kControl, 'O', 100}}), {}), 0);
  accel.SelectElement(0);
  // The two documents have types of their own, so the current ID and the undo list are fetched
  // through functions. They are evaluated at each check and therefore see the state after the last
  // command. The explicit return type of the second keeps it returning a reference.
  struct Case {
    const char* what;
    RE_IEditorDocument* doc;
    std::function<ResourceId()> id;
    std::function<const UndoStack&()> undo;
  } cases[] = {
      {"menu", &menu, [&] { return *menu.current()->id; }, [&]() -> const UndoStack& { return menu.undo(); }},
      {"accelerators", &accel, [&] { return accel.current()->id; }, [&]() -> const UndoStack& { return accel.undo(); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.doc->Edit("id ID_OPEN2=110"), 0) << c.what;
    EXPECT_EQ(c.id(), ResourceId::Symbol("ID_OPEN2", 110)) << c.what;
    EXPECT_EQ(c.undo().UndoDescriptions(), std::vector<std::string>{"Set id"}) << c.what;
    // Accepted with 0 although nothing changes; the list still holds the one step.
    ASSERT_EQ(c.doc->Edit("id ID_OPEN2=110"), 0) << c.what;
    EXPECT_EQ(c.undo().UndoDescriptions().size(), 1u) << c.what;
    ASSERT_EQ(c.doc->OnCommand(kCmdUndo), 0) << c.what;
    EXPECT_EQ(c.id(), ResourceId::Number(100)) << c.what;
    ASSERT_EQ(c.doc->OnCommand(kCmdRedo), 0) << c.what;
    EXPECT_EQ(c.id(), ResourceId::Symbol("ID_OPEN2", 110)) << c.what;
  }
}

// Promote, Demote, Move Up and Move Down, each on a freshly loaded menu. The commands count by
// siblings, not by rows: moving a1 down passes the popup B together with its item and its end
// marker.
TEST(Menu, StructuralMovesAndTheirUndo) {
  RecordingSite site;
  // The rows after loading: 1 A, 2 a1, 3 B, 4 b1, 5 end B, 6 a2, 7 end A, 8 top, 9 end bar.
  MenuBytes m;
  // Three end flags: b1 closes B, a2 closes A and top closes the menu bar.
  m.Popup(0, "A").Item(0, 1, "a1").Popup(0, "B").Item(kMfEnd, 2, "b1").Item(kMfEnd, 3, "a2").Item(kMfEnd, 4, "top");
  struct Case {
    int row;
    unsigned command;
    bool ok;
    const char* tree;  // the item texts in row order afterwards (end markers as "|")
  } cases[] = {
      {2, kCmdPromote, false, ""},                           // a plain item does not go onto the menu bar
      {4, kCmdPromote, true, "A a1 B | b1 a2 | top |"},      // out of B, just after it
      {3, kCmdPromote, true, "A a1 a2 | B b1 | top |"},      // a popup onto the menu bar
      {2, kCmdDemote, false, ""},                            // the first item
      {6, kCmdDemote, true, "A a1 B b1 a2 | | top |"},       // into the previous popup, last
      {6, kCmdMoveDown, false, ""},                          // the last item of A
      {2, kCmdMoveDown, true, "A B b1 | a1 a2 | top |"},
      {6, kCmdMoveUp, true, "A a1 a2 B b1 | | top |"},
      {1, kCmdMoveUp, false, ""},
      {7, kCmdPromote, false, ""},                           // an end marker
  };
  for (const Case& c : cases) {
    CMenuEditorDoc doc(&site);
    ASSERT_EQ(doc.LoadFromFile(m.b, {}), 0);
    // Compared without the mark of the current row, since selecting a row is not a change of the
    // menu.
    const std::string before = Shape(doc);
    auto texts = [&] {
      std::string out;
      // The texts in row order with "|" for an end marker, so the nesting can be read off: "A a1 B
      // b1 | a2 | top |" is the menu as loaded. The bar itself has no text and is left out.
      for (CMenuItem* r : doc.Rows())
        if (!r->IsMenuBar()) out += (out.empty() ? "" : " ") + (r->IsEndMarker() ? std::string("|") : r->text);
      return out;
    };
    doc.SelectElement(c.row);
    CMenuItem* moved = doc.current();
    EXPECT_EQ(doc.OnCommand(c.command), c.ok ? 0 : 1) << c.row << " " << c.command;
    if (!c.ok) {
      // A refused command leaves neither a changed tree nor a step that would undo nothing.
      EXPECT_EQ(Shape(doc), before);
      EXPECT_FALSE(doc.undo().CanUndo());
      continue;
    }
    EXPECT_EQ(texts(), c.tree) << c.row << " " << c.command;
    // The same object as before: a move takes the item over to its new parent and does not replace
    // it by a copy, and it stays selected.
    EXPECT_EQ(doc.current(), moved);
    // Done twice, so that the undo after a redo is tested along with the first one.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
      EXPECT_EQ(texts(), "A a1 B b1 | a2 | top |");
      ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
      EXPECT_EQ(texts(), c.tree);
    }
  }
}

// Runs seven steps, two of which move a popup with its content, then walks the list back to the
// loaded menu and forward to the final one, comparing the whole tree at both ends.
TEST(Menu, DeletePasteSeparatorAndTextStepsUndoOverSubtrees) {
  RecordingSite site;
  CMenuEditorDoc doc(&site);
  MenuBytes m;
  m.Popup(0, "A").Item(0, 1, "a1").Popup(0, "B").Item(kMfEnd, 2, "b\t1").Item(kMfEnd, 3, "a2").Item(kMfEnd, 4, "top");
  ASSERT_EQ(doc.LoadFromFile(m.b, {}), 0);
  const std::string start = Shape(doc);
  doc.SelectElement(3);  // B with its item
  ASSERT_EQ(doc.OnCommand(kCmdCopy), 0);
  ASSERT_EQ(doc.OnCommand(kCmdDeleteItem), 0);
  // With B gone the selection falls on a1 in front of it, so the paste that follows puts B back
  // exactly where it was.
  EXPECT_EQ(doc.current()->text, "a1");  // the previous sibling
  ASSERT_EQ(doc.OnCommand(kCmdPaste), 0);  // after a1: its insert point
  EXPECT_EQ(doc.current()->text, "B");
  EXPECT_EQ(doc.current()->children[0]->text, "b\t1");
  // The deletion has freed ID 2, so the first pasted copy may keep it. The second paste finds 2 in
  // use and 3 and 4 as well, held by a2 and top, and takes 5.
  EXPECT_EQ(doc.current()->children[0]->id->value, 2);  // free again: kept
  ASSERT_EQ(doc.OnCommand(kCmdPaste), 0);               // into B (a popup's insert point)
  EXPECT_EQ(doc.current()->children[0]->id->value, 5);  // taken: moved up
  doc.SelectElement(2);
  ASSERT_EQ(doc.Edit("separator on"), 0);
  ASSERT_EQ(doc.Edit("separator off"), 0);
  // Turning a separator back into an item does not revive a1: it gets the default text "Item" and
  // a newly chosen ID. The ID is remembered here to compare it after the redo.
  const std::optional<ResourceId> newId = doc.current()->id;
  EXPECT_EQ(newId, ResourceId::Symbol("IDM_ITEM", 32771));
  EXPECT_EQ(doc.current()->text, "Item");
  ASSERT_EQ(doc.Edit("text x\\ty"), 0);
  EXPECT_EQ(doc.current()->text, "x\ty");
  ASSERT_EQ(doc.Edit("flag grayed"), 0);
  const std::string end = Shape(doc);
  EXPECT_EQ(doc.undo().UndoDescriptions(), (std::vector<std::string>{"Set flags", "Set text", "Separator", "Separator",
                                                                      "Paste", "Paste", "Delete"}));
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  // Two undos take back the flag and the text, the third one the change from separator to item.
  EXPECT_EQ(doc.current()->text, "Item");
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_TRUE(doc.current()->IsSeparator());
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  // Redo has to use the ID that was chosen the first time. Choosing again could give another one,
  // and the later steps would apply to a different item than the one they were recorded for.
  EXPECT_EQ(doc.current()->id, newId);  // the same ID again
  while (doc.OnCommand(kCmdUndo) == 0) {
  }
  EXPECT_EQ(Shape(doc), start);
  while (doc.OnCommand(kCmdRedo) == 0) {
  }
  EXPECT_EQ(Shape(doc), end);
}

// The current row decides where a new element goes: after an item, into a popup as its first
// element, and just behind a popup when its end marker is current. Commands whose result would not
// be allowed at that place are refused.
TEST(Menu, NewCommandsFollowTheInsertPoint) {
  RecordingSite site;
  CMenuEditorDoc doc(&site);
  doc.InitNewResource();  // 1 popup, 2 item, 3 end of popup, 4 end of bar
  EXPECT_EQ(doc.menuBar()->children[0]->id, ResourceId::Symbol("IDM_ITEM", 32771));
  EXPECT_EQ(doc.menuBar()->children[0]->children[0]->id, ResourceId::Symbol("IDM_ITEM1", 32772));
  doc.SelectElement(0);
  // With the menu bar current a plain item would land directly on the bar, and the bar itself can
  // be neither deleted nor copied.
  EXPECT_EQ(doc.OnCommand(kCmdNewItem), 1);
  EXPECT_EQ(doc.OnCommand(kCmdDeleteItem), 1);
  EXPECT_EQ(doc.OnCommand(kCmdCopy), 1);
  ASSERT_EQ(doc.OnCommand(kCmdNewPopup), 0);  // the menu bar: first element
  EXPECT_EQ(doc.menuBar()->children[0].get(), doc.current());
  // The rows are now 0 the bar, 1 and 2 the new empty popup and its end, 3 "Popup menu", 4 its
  // item and 5 its end marker.
  doc.SelectElement(5);  // the end marker of "Popup menu": just after that popup
  EXPECT_TRUE(doc.current()->IsEndMarker());
  EXPECT_EQ(doc.OnCommand(kCmdNewSeparator), 1);
  ASSERT_EQ(doc.OnCommand(kCmdNewPopup), 0);
  // The bar holds the first new popup, "Popup menu" and then this one at index 2, with the end
  // marker behind it.
  EXPECT_EQ(doc.current()->IndexInParent(), 2u);
  // An empty popup is refused on saving, with its name; the statement writes it empty.
  Bytes saved;
  // Two popups are empty at this point, but saving stops with a single message.
  EXPECT_LT(doc.SaveToFile(saved), 0);
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_NE(site.boxes[0].find("\"Popup menu\" has no items"), std::string::npos);
  std::string text;
  doc.WriteScript(text);
  EXPECT_NE(text.find("    POPUP \"Popup menu\"\r\n    BEGIN\r\n    END\r\n"), std::string::npos) << text;
  // The archive keeps everything, empty popups too.
  Bytes state;
  ASSERT_EQ(doc.SaveState(state), 0);
  CMenuEditorDoc back(&site);
  ASSERT_EQ(back.LoadState(state), 0);
  EXPECT_EQ(Shape(back), Shape(doc));
  // Samples the state at every seventh length, beginning with no bytes at all. A state cut at
  // these places has to be refused.
  for (size_t cut = 0; cut < state.size(); cut += 7) {
    CMenuEditorDoc broken(&site);
    EXPECT_LT(broken.LoadState(Bytes(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(cut))), 0) << cut;
  }
}

// ---------------------------------------------------------------------------------------------
// Version information

// A node of the 32-bit form written by hand: the children's lengths go into the parent rounded,
// as our writer does; `type` 0 takes `value` as bytes, 1 as a text.
struct VerNode {
  // The default arguments make VerNode{"StringFileInfo"} a text node without value or children. hv
  // is separate from v because an empty value and no value differ in the file: the first still
  // writes its terminating zero.
  VerNode(std::string k, int t = 1, std::string v = {}, bool hv = false, std::vector<VerNode> c = {})
      : key(std::move(k)), type(t), value(std::move(v)), hasValue(hv), children(std::move(c)) {}
  std::string key;
  int type = 1;
  std::string value;
  bool hasValue = false;
  std::vector<VerNode> children;
  // Marks a string table, whose length goes into its parent unrounded even when the others are
  // rounded.
  bool stringTable = false;
};

// With `roundLast` false a node's last child goes in unrounded and no padding follows it, as
// the compilers write the data.
Bytes WriteVerNode(const VerNode& n, bool roundLast = true) {
  // Room for the three header words, length, value length and type. They are filled in at the end
  // because the length is known only after the children are written.
  Bytes b(6, 0);
  pf::ByteWriter out(b);
  RU_WriteText16(out, n.key);
  while (b.size() % 4) b.push_back(0);
  size_t valueLength = 0;
  if (n.hasValue) {
    if (n.type == 0) {
      out.Bytes(n.value);
      valueLength = n.value.size();
    } else {
      RU_WriteText16(out, n.value);
      // The length of a text counts characters with the terminating zero, not bytes; "A" counts 2
      // and takes 4 bytes. For type 0 it is the number of bytes.
      valueLength = n.value.size() + 1;
    }
  }
  // Taken before any padding behind the value, so a node without children has its exact length,
  // for example 38 and not 40.
  size_t length = b.size();
  for (const VerNode& c : n.children) {
    while (b.size() % 4) b.push_back(0);
    Bytes cb = WriteVerNode(c, roundLast);
    // The child's length as its own header states it, low byte first.
    size_t cl = cb[0] | cb[1] << 8;
    b.insert(b.end(), cb.begin(), cb.end());
    bool last = &c == &n.children.back();
    // The start of the child plus its length, rounded up to 4 unless it is a string table, or the
    // last child with roundLast false. A last child of length 38 thus adds 40 or 38 to its parent.
    // Each round of the loop overwrites the result, so the last child decides.
    length = b.size() - cb.size() + (c.stringTable || (last && !roundLast) ? cl : (cl + 3) / 4 * 4);
  }
  if (!roundLast) b.resize(length);
  b[0] = static_cast<uint8_t>(length);
  b[1] = static_cast<uint8_t>(length >> 8);
  // The value length and the type are written as one byte and their high bytes stay 0, so the
  // values in these tests have to stay below 256.
  b[2] = static_cast<uint8_t>(valueLength);
  b[4] = static_cast<uint8_t>(n.type);
  return b;
}

std::string FixedBytes() {
  Bytes b;
  pf::ByteWriter out(b);
  // The fixed file information of a new resource as raw bytes. They travel in a std::string since
  // that is the type of VerNode's value; it may contain zeros, so the string is built from
  // iterators and not from a C string.
  for (uint32_t f : NewFixedInfo()) out.U32(f);
  return std::string(b.begin(), b.end());
}

VerNode Table(const std::string& key, std::vector<std::pair<std::string, std::string>> texts) {
  VerNode t{key};
  // Set here, so the tests that build tables with this function need not care about the exception
  // in the rounding.
  t.stringTable = true;
  for (auto& [k, v] : texts) t.children.push_back(VerNode{k, 1, v, true});
  return t;
}

VerNode Translation(std::vector<std::pair<uint16_t, uint16_t>> pairs) {
  std::string v;
  // A pair takes four bytes, low byte first: {0x0409, 1252} becomes 09 04 E4 04, as 1252 is
  // 0x04E4.
  for (auto [a, b] : pairs) v += std::string{char(a), char(a >> 8), char(b), char(b >> 8)};
  return VerNode{"VarFileInfo", 1, "", false, {VerNode{"Translation", 0, v, true}}};
}

Bytes VersionResource(std::vector<VerNode> children, bool roundLast = true) {
  return WriteVerNode(VerNode{"VS_VERSION_INFO", 0, FixedBytes(), true, std::move(children)}, roundLast);
}

// Every node's length rounded up to 4: the one way our writer and another compiler may differ.
void RoundLengths(Bytes& b, size_t at, size_t end) {
  // Goes along the nodes of one level from at to end and calls itself for the children. It changes
  // the length words alone, no other byte, so two resources that differ only in the rounding are
  // equal afterwards.
  while (at + 6 <= end) {
    size_t length = b[at] | b[at + 1] << 8, valueLength = b[at + 2] | b[at + 3] << 8, type = b[at + 4];
    size_t rounded = (length + 3) / 4 * 4;
    b[at] = static_cast<uint8_t>(rounded);
    b[at + 1] = static_cast<uint8_t>(rounded >> 8);
    // The key follows the 6 bytes of header. The loop runs to its 16-bit zero, and the next line
    // steps over that zero and up to a multiple of 4, where the value starts.
    size_t p = at + 6;
    while (p + 1 < b.size() && (b[p] | b[p + 1])) p += 2;
    p = (p + 2 + 3) / 4 * 4;
    p = (p + (type == 0 ? valueLength : 2 * valueLength) + 3) / 4 * 4;
    // Children exist if the end of the value, rounded up, still lies inside the node's own length.
    // The old length is used as the limit, not the rounded one.
    if (p < at + length) RoundLengths(b, p, at + length);
    // The next sibling starts at the rounded end; a node of length 38 is followed by one 40 bytes
    // further on.
    at += rounded;
  }
}

// Covers the conversions between the numbers in the fixed information and their texts: versions,
// flag names for the script and for display, and the lookups in the name tables.
TEST(Version, NumbersFlagsAndNames) {
  // A version is four numbers of at most four digits, packed in pairs: 9999,0 becomes 0x270F0000.
  // Extra commas are skipped, as in ",1,2,3,4,", while a blank, a fifth number, five digits or
  // fewer than four numbers make the text invalid.
  struct Case {
    const char* text;
    bool ok;
    uint32_t high, low;
  } cases[] = {{"1,2,3,4", true, 0x00010002, 0x00030004}, {"1,,2,3,4", true, 0x00010002, 0x00030004},
               {",1,2,3,4,", true, 0x00010002, 0x00030004}, {"9999,0,0,10", true, 0x270F0000, 0x0000000A},
               {"1, 2,3,4", false, 0, 0}, {"1,2,3", false, 0, 0}, {"1,2,3,4,5", false, 0, 0},
               {"12345,0,0,0", false, 0, 0}, {"", false, 0, 0}, {"a,b,c,d", false, 0, 0}};
  for (const Case& c : cases) {
    uint32_t high = 0, low = 0;
    EXPECT_EQ(ParseVersion(c.text, high, low), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(high, c.high) << c.text;
    EXPECT_EQ(low, c.low) << c.text;
  }
  // The high half of a word comes first. 65535 is written with its five digits, more than
  // ParseVersion takes for a number.
  EXPECT_EQ(FormatVersion(0x0001000A, 0xFFFF0000), "1,10,65535,0");
  EXPECT_EQ(FormatFlags(0, true), "0");
  EXPECT_EQ(FormatFlags(0x03, true), "VS_FF_DEBUG|VS_FF_PRERELEASE");
  EXPECT_EQ(FormatFlags(0x03, false), "Debug, Pre-release");
  EXPECT_EQ(FormatFlags(0x41, true), "VS_FF_DEBUG|0x40");  // a bit no row names is kept
  EXPECT_EQ(OsSymbol(0x00040004), "VOS_NT_WINDOWS32");
  EXPECT_STREQ(kOsNames.Find(0x00040004)->display, "32 bit Windows on NT");
  EXPECT_EQ(SubtypeSymbol(3, 10), "VFT2_DRV_COMM");
  EXPECT_EQ(SubtypeSymbol(4, 3), "VFT2_FONT_TRUETYPE");
  // The remark belongs to the returned text, since the subtype goes straight into the script line.
  // A type that no row names is written in hex.
  EXPECT_EQ(SubtypeSymbol(1, 7), "0\t// not used");
  EXPECT_EQ(TypeSymbol(6), "0x6");
  EXPECT_EQ(kLanguageNames.count, 45u);
  EXPECT_EQ(kCharsetNames.count, 12u);
  EXPECT_STREQ(kLanguageNames.Find(0x0816)->display, "Portugese");
  EXPECT_STREQ(kLanguageNames.Find(0x0417)->display, "Phaeto-Romanic");
  // The names are stored in 8-bit characters, and 0xE5 is the å of code page 1252. The hex escape
  // ends by itself there because the letter l is no hex digit.
  EXPECT_STREQ(kLanguageNames.Find(0x0414)->display, "Norwegian - Bokm\xE5l");
}

TEST(Version, NewResourceScript) {
  RecordingSite site;
  CVersionDoc doc(&site);
  doc.InitNewResource();
  std::string text;
  ASSERT_EQ(doc.WriteScript(text), 0);
  // The key of the block and the Translation say the same in two notations: 040904E4 is language
  // 0x0409 and character set 0x04E4, which the last VALUE writes as 0x0409, 1252. The \0 inside
  // each text is part of the value the compiler stores.
  EXPECT_EQ(text,
            "IDR_TABLE\tVERSIONINFO\t\r\n"
            "  FILEVERSION\t1,0,0,1\r\n"
            "  PRODUCTVERSION\t1,0,0,1\r\n"
            "  FILEFLAGSMASK\tVS_FFI_FILEFLAGSMASK\r\n"
            "  FILEFLAGS\t0\r\n"
            "  FILEOS\tVOS_DOS_WINDOWS16\r\n"
            "  FILETYPE\tVFT_APP\r\n"
            "  FILESUBTYPE\t0\t// not used\r\n"
            "BEGIN\r\n"
            "    BLOCK \"StringFileInfo\"\r\n"
            "    BEGIN\r\n"
            "        BLOCK \"040904E4\"\t//Block: language ID = U.S. English, char set = Windows, Multilingual\r\n"
            "        BEGIN\r\n"
            "            VALUE\t\"CompanyName\",\t\"\\0\"\r\n"
            "            VALUE\t\"FileDescription\",\t\"\\0\"\r\n"
            "            VALUE\t\"FileVersion\",\t\"\\0\"\r\n"
            "            VALUE\t\"InternalName\",\t\"\\0\"\r\n"
            "            VALUE\t\"OriginalFilename\",\t\"\\0\"\r\n"
            "            VALUE\t\"ProductName\",\t\"\\0\"\r\n"
            "            VALUE\t\"ProductVersion\",\t\"\\0\"\r\n"
            "        END\r\n"
            "    END\r\n"
            "    BLOCK \"VarFileInfo\"\r\n"
            "    BEGIN\r\n"
            "        VALUE\t\"Translation\", 0x0409, 1252\r\n"
            "    END\r\n"
            "END\r\n");
  // A quote and a backslash are escaped as the compilers read them, the \0 kept; a block of
  // language 0x0407 and a Comments text.
  doc.SelectElement(1);
  // Row 0 is the fixed information and row 1 the first block. The name of the value is matched
  // without regard to case, so companyname sets CompanyName.
  ASSERT_EQ(doc.Edit("value companyname Say \"hi\" \\ Co"), 0);
  ASSERT_EQ(doc.Edit("value Comments c"), 0);
  ASSERT_EQ(doc.Edit("language 0x0407"), 0);
  ASSERT_EQ(doc.WriteScript(text), 0);
  EXPECT_NE(text.find("VALUE\t\"CompanyName\",\t\"Say \"\"hi\"\" \\\\ Co\\0\"\r\n"), std::string::npos) << text;
  // Comments did not appear in the statement of the new resource above. It is written once it has
  // a text, behind the seven values that are there even when empty.
  EXPECT_NE(text.find("VALUE\t\"ProductVersion\",\t\"\\0\"\r\n            VALUE\t\"Comments\",\t\"c\\0\"\r\n"),
            std::string::npos);
  // One change of the language shows in two places: the key of the block and the pair in the
  // Translation.
  EXPECT_NE(text.find("BLOCK \"040704E4\"\t//Block: language ID = German"), std::string::npos);
  EXPECT_NE(text.find("VALUE\t\"Translation\", 0x0407, 1252\r\n"), std::string::npos);
}

// Finds the node of CompanyName in the saved bytes and checks its header by hand. The 32-bit form
// has 6 bytes of header and 16-bit characters, the 16-bit form 4 bytes of header without a type
// and 8-bit characters.
TEST(Version, NodeLayoutsOfBothForms) {
  for (bool is32 : {true, false}) {
    RecordingSite site;
    site.platform = is32 ? "32" : "16";
    CVersionDoc doc(&site);
    doc.InitNewResource();
    doc.SelectElement(1);
    doc.Edit("value CompanyName AB");
    Bytes b;
    ASSERT_EQ(doc.SaveToFile(b), 0);
    std::string key = "CompanyName";
    size_t at = 0;
    for (; at + 12 < b.size(); ++at) {
      bool match = true;
      // Compares the key at the place it would have if a node started at this byte, with the
      // header size and character width of the form in question.
      for (size_t i = 0; i < key.size() && match; ++i) match = b[at + (is32 ? 6 : 4) + i * (is32 ? 2 : 1)] == key[i];
      if (match) break;
    }
    ASSERT_LT(at + 12, b.size());
    EXPECT_EQ(at % 4, 0u);
    size_t length = b[at] | b[at + 1] << 8, valueLength = b[at + 2] | b[at + 3] << 8;
    // 32-bit: 6 bytes of header and 24 of key make 30, padded to 32, and "AB" with its zero takes
    // 6 more, 38 in all. 16-bit: 4 + 12 = 16 and 3 more make 19. The value length is 3 in both, as
    // it counts characters.
    EXPECT_EQ(length, is32 ? 38u : 19u);
    EXPECT_EQ(valueLength, 3u);
    if (is32) {
      EXPECT_EQ(b[at + 4], 1);
    }
    // The next node follows at a multiple of 4, 40 or 20 bytes on, although the length itself is
    // stored unrounded.
    size_t next = at + (is32 ? 40 : 20);
    EXPECT_EQ(b[next + (is32 ? 6 : 4)], 'F');  // FileDescription
    CVersionDoc back(&site);
    ASSERT_EQ(back.LoadFromFile(b, {}), 0) << is32;
    Bytes again;
    ASSERT_EQ(back.SaveToFile(again), 0);
    EXPECT_EQ(again, b);
    ASSERT_EQ(back.blocks().size(), 1u);
    EXPECT_EQ(back.blocks()[0]->texts, doc.blocks()[0]->texts);
    EXPECT_EQ(back.fixed(), doc.fixed());
  }
}

// The blocks read, each as its key and its company name: "040904E4:A 040704E4".
std::string BlocksRead(CVersionDoc& doc) {
  // texts[0] is the CompanyName. A block whose name is empty shows as its key without a colon, and
  // a document without blocks gives an empty text.
  std::string out;
  for (const auto& b : doc.blocks()) out += (out.empty() ? "" : " ") + b->Key() + (b->texts[0].empty() ? "" : ":" + b->texts[0]);
  return out;
}

// Every form a compiler writes is read, whichever elements it holds, in whatever order and
// number, with any padding; a Translation the blocks cannot give back is refused.
TEST(Version, ReaderChecks) {
  // The first name is in lower case and has to be recognised as CompanyName all the same.
  // BuildDate is none of the names the editor knows; it is accepted on reading and dropped.
  auto texts = std::vector<std::pair<std::string, std::string>>{{"companyname", "A"}, {"BuildDate", "x"}};
  auto strings = [&](std::vector<std::string> keys) {
    VerNode sfi{"StringFileInfo"};
    // The table of U.S. English alone gets texts; the others stay empty, so a block that received
    // the wrong table's texts would show in the result.
    for (const std::string& k : keys) sfi.children.push_back(Table(k, k == "040904E4" ? texts : decltype(texts){}));
    return sfi;
  };
  // One VarFileInfo with three children: a Translation, a value of another name and a second
  // Translation. The pairs of both have to be collected and the one between passed over.
  VerNode twoTranslations = Translation({{0x0409, 1252}});
  twoTranslations.children.push_back(VerNode{"Other", 0, std::string("\x01\0", 2), true});
  twoTranslations.children.push_back(Translation({{0x0407, 1252}}).children[0]);
  VerNode valued = Translation({{0x0409, 1252}});
  valued.value = "ab", valued.hasValue = true;
  VerNode odd = Translation({});
  // Three bytes do not make up a pair of two 16-bit numbers.
  odd.children[0].value = "abc";
  const char* refused = nullptr;
  // Expected are the blocks that are read, or refused. The rule behind the rows is that the pairs,
  // if there are any, must match the blocks in number and order, that a pair may have its two
  // numbers exchanged, and that pairs without tables give empty blocks.
  struct Case {
    const char* what;
    std::vector<VerNode> children;
    const char* blocks;  // refused: nullptr
  } cases[] = {
      {"in order", {strings({"040904E4"}), Translation({{0x0409, 1252}})}, "040904E4:A"},
      {"the other order", {Translation({{0x0409, 1252}}), strings({"040904E4"})}, "040904E4:A"},
      {"a pair turned round", {strings({"040904E4"}), Translation({{1252, 0x0409}})}, "040904E4:A"},
      {"one pair for two blocks", {strings({"040904E4", "040704E4"}), Translation({{0x0409, 1252}})}, refused},
      {"pairs in another order",
       {strings({"040904E4", "040704E4"}), Translation({{0x0407, 1252}, {0x0409, 1252}})},
       refused},
      {"a key that is no number", {strings({"0409XXXX"}), Translation({{0x0409, 1252}})}, refused},
      {"StringFileInfo alone", {strings({"040904E4"})}, "040904E4:A"},
      {"several tables alone", {strings({"040904E4", "040704E4", "040C04B0"})}, "040904E4:A 040704E4 040C04B0"},
      {"VarFileInfo alone: a block for each pair", {Translation({{0x0409, 1200}, {0x0407, 1252}})}, "040904B0 040704E4"},
      {"an empty StringFileInfo", {strings({}), Translation({{0x0409, 1252}})}, "040904E4"},
      {"neither", {}, ""},
      {"an empty Translation", {strings({"040904E4"}), Translation({})}, "040904E4:A"},
      {"two StringFileInfo elements", {strings({"040904E4"}), Translation({{0x0409, 1252}, {0x0407, 1252}}),
                                       strings({"040704E4"})},
       "040904E4:A 040704E4"},
      {"a Translation for each pair, another value between",
       {strings({"040904E4", "040704E4"}), twoTranslations},
       "040904E4:A 040704E4"},
      {"two VarFileInfo elements", {Translation({{0x0409, 1252}}), strings({"040904E4", "040704E4"}),
                                    Translation({{0x0407, 1252}})},
       "040904E4:A 040704E4"},
      {"another element", {strings({"040904E4"}), VerNode{"Extra"}}, refused},
      {"a VarFileInfo with a value", {strings({"040904E4"}), valued}, refused},
      {"a Translation of odd length", {strings({"040904E4"}), odd}, refused},
  };
  // Three ways of padding the same nodes, so that each case is read with each of them. The reader
  // must come to the same result, since the differences lie only in the rounding of lengths and
  // the bytes between nodes.
  struct Form {
    const char* what;
    std::function<Bytes(const std::vector<VerNode>&)> make;
  } forms[] = {
      {"rounded lengths", [](const std::vector<VerNode>& c) { return VersionResource(c); }},
      {"every length rounded",
       [](const std::vector<VerNode>& c) {
         Bytes b = VersionResource(c);
         RoundLengths(b, 0, b.size());
         return b;
       }},
      {"last children unrounded, no end padding", [](const std::vector<VerNode>& c) { return VersionResource(c, false); }},
  };
  for (const Form& form : forms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + form.what);
      RecordingSite site;
      CVersionDoc doc(&site);
      int rc = doc.LoadFromFile(form.make(c.children), {});
      EXPECT_EQ(rc, c.blocks ? 0 : kErrBadVersion);
      // One message for a refused resource and none for an accepted one; more than one would mean
      // that two levels of the reader report the same damage.
      ASSERT_EQ(site.boxes.size(), c.blocks ? 0u : 1u);
      if (!c.blocks) {
        EXPECT_EQ(site.boxes[0], "3536: The version information resource is invalid.");
        continue;
      }
      EXPECT_EQ(BlocksRead(doc), c.blocks);
      // Dropped on reading, the unknown value must not turn up in the document either.
      EXPECT_EQ(doc.Dump().find("BuildDate"), std::string::npos);
      // What was read is written with both elements and reads back the same.
      Bytes saved;
      ASSERT_EQ(doc.SaveToFile(saved), 0);
      CVersionDoc back(&site);
      ASSERT_EQ(back.LoadFromFile(saved, {}), 0);
      // The saved form always has both elements, whichever were there before, so reading it again
      // has to lead to the same blocks.
      EXPECT_EQ(BlocksRead(back), c.blocks);
    }
  }
  // Cut anywhere: refused, never read past the end.
  Bytes good = VersionResource(cases[0].children);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    RecordingSite site;
    CVersionDoc doc(&site);
    EXPECT_EQ(doc.LoadFromFile(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), {}), kErrBadVersion)
        << cut;
  }
}

// A block dropped from another view is appended as current with its own undo step.
TEST(Version, DroppedBlockIsAppendedWithAStep) {
  // DropCreate takes the bytes of one serialized block. Unlike a string dropped on a string table,
  // a dropped block is an undo step.
  RecordingSite site;
  CVersionDoc doc(&site);
  doc.InitNewResource();
  CVarInfoBlock german;
  german.language = 0x0407;
  german.texts[0] = "Firma";
  Bytes record;
  pf::ByteWriter out(record);
  // The record is made with the block's own Serialize, the same form a view would hand over.
  german.Serialize(out);
  ASSERT_TRUE(doc.DropCreate(record));
  ASSERT_EQ(doc.blocks().size(), 2u);
  EXPECT_EQ(doc.current(), doc.blocks()[1].get());
  EXPECT_EQ(doc.current()->language, 0x0407);
  EXPECT_EQ(doc.current()->texts[0], "Firma");
  EXPECT_EQ(doc.undo().UndoDescriptions(), std::vector<std::string>{"Drop create"});
  // Three bytes are refused before a block is added, so the count stays at 2 and the single undo
  // below takes back the good drop.
  EXPECT_FALSE(doc.DropCreate(Bytes(record.begin(), record.begin() + 3)));
  EXPECT_EQ(doc.blocks().size(), 2u);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.blocks().size(), 1u);
}

// Element 0 is the fixed information and the blocks are elements 1, 2 and so on, while blocks()
// counts from 0. "SelectElement(2)" therefore means blocks()[1] further down.
TEST(Version, UndoOfBlocksHeaderAndTexts) {
  RecordingSite site;
  CVersionDoc doc(&site);
  doc.InitNewResource();
  EXPECT_EQ(doc.OnCommand(kCmdDeleteBlock), 1);  // no block current
  doc.SelectElement(1);
  EXPECT_EQ(doc.OnCommand(kCmdDeleteBlock), 1);  // the only block
  // Cutting would remove the only block just like deleting, so it is refused for the same reason.
  EXPECT_EQ(doc.OnCommand(kCmdCut), 1);
  ASSERT_EQ(doc.OnCommand(kCmdNewBlock), 0);
  ASSERT_EQ(doc.OnCommand(kCmdNewBlock), 0);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.blocks().size(), 1u);
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  ASSERT_EQ(doc.blocks().size(), 3u);
  doc.SelectElement(2);
  doc.Edit("language 0x0407");
  doc.Edit("value ProductName Middle");
  ASSERT_EQ(doc.OnCommand(kCmdDeleteBlock), 0);
  // The element in front of the deleted one becomes current. Undo puts the block back at element 2
  // with its language and texts and selects it again.
  EXPECT_EQ(doc.IndexOf(doc.current()), 1);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.IndexOf(doc.current()), 2);
  EXPECT_EQ(doc.current()->language, 0x0407);
  // Index 5 is ProductName, counted from 0 in the order in which the script lists the values.
  EXPECT_EQ(doc.current()->texts[5], "Middle");
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.blocks()[1]->texts[5], "");
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  EXPECT_EQ(doc.blocks()[1]->texts[5], "Middle");
  // Header steps: an unchanged version records nothing, an unchanged OS still records its step.
  size_t steps = doc.undo().UndoDescriptions().size();
  ASSERT_EQ(doc.Edit("fileversion 1,0,0,1"), 0);
  EXPECT_EQ(doc.undo().UndoDescriptions().size(), steps);
  // 0x00010001 is what a new resource already has. A step is recorded even so, which sets this
  // apart from the version edit above that compares first.
  ASSERT_EQ(doc.Edit("os 0x00010001"), 0);
  EXPECT_EQ(doc.undo().UndoDescriptions().front(), "File OS");
  EXPECT_EQ(doc.Edit("fileversion 1,2,3"), 1);
  EXPECT_EQ(site.boxes.back().rfind("3439: Invalid version number.", 0), 0u);
  ASSERT_EQ(doc.Edit("fileversion 2,0,0,7"), 0);
  ASSERT_EQ(doc.Edit("flag debug"), 0);
  EXPECT_EQ(doc.fixed()[kFlags], 1u);
  EXPECT_EQ(doc.fixed()[kFileVersionLS], 7u);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  // The two undos take back the flag and then the version. The step for the operating system stays
  // in the list, which makes no difference to the numbers checked here.
  EXPECT_EQ(doc.fixed()[kFlags], 0u);
  EXPECT_EQ(FormatVersion(doc.fixed()[kFileVersionMS], doc.fixed()[kFileVersionLS]), "1,0,0,1");
  // The stream keeps everything.
  Bytes state;
  ASSERT_EQ(doc.SaveState(state), 0);
  CVersionDoc back(&site);
  ASSERT_EQ(back.LoadState(state), 0);
  Bytes a, b;
  doc.SaveToFile(a);
  back.SaveToFile(b);
  EXPECT_EQ(a, b);
  state.pop_back();
  EXPECT_LT(CVersionDoc(&site).LoadState(state), 0);
}

// ---------------------------------------------------------------------------------------------
// Hex

struct HexSite : RecordingSite {
  std::string GetResourceName() override { return "300"; }
  std::string GetResourceTypeText() override { return "MYDATA"; }
};

TEST(Hex, RawDataStatement) {
  HexSite site;
  CHexEditorDoc doc(&site);
  std::string text;
  ASSERT_EQ(doc.WriteScript(text), 0);  // a new document: 16 zero bytes
  // Data is written as 16-bit words, eight on a line, so 16 zero bytes fill one line. The
  // statement ends with END and no line end behind it.
  EXPECT_EQ(text, "300\tMYDATA\t\r\nBEGIN\r\n\t0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0\r\nEND");
  // Words are read low byte first, so 12 34 becomes 0x3412. A single byte left over cannot be a
  // word, which would add a second byte, and is written as a string with an octal escape: 0x56 is
  // \126. 17 bytes give one full line of words and the string.
  struct Case {
    Bytes data;
    const char* body;
  } cases[] = {
      {{0x12, 0x34, 0x56}, "\t0x3412, \"\\126\"\r\n"},
      {{0xFF}, "\t\"\\377\"\r\n"},
      {{}, ""},
      {Bytes(17, 0xAB), "\t0xabab, 0xabab, 0xabab, 0xabab, 0xabab, 0xabab, 0xabab, 0xabab\r\n\t\"\\253\"\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(doc.LoadFromFile(c.data, {}), 0);
    ASSERT_EQ(doc.WriteScript(text), 0);
    EXPECT_EQ(text, std::string("300\tMYDATA\t\r\nBEGIN\r\n") + c.body + "END");
    Bytes saved;
    ASSERT_EQ(doc.SaveToFile(saved), 0);
    // The bytes do not go through the statement: the odd length comes back as it was loaded.
    EXPECT_EQ(saved, c.data);
  }
}

TEST(Hex, EveryNibbleIsOneUndoStep) {
  HexSite site;
  CHexEditorDoc doc(&site);
  ASSERT_EQ(doc.LoadFromFile({0x12, 0x34, 0x56}, {}), 0);
  doc.SelectElement(1);
  ASSERT_EQ(doc.Edit("hex A5"), 0);
  // Each digit replaces half a byte: 34 becomes A4 and then A5, which makes two steps. After the
  // second half the caret goes on to byte 2.
  EXPECT_EQ(doc.data(), (Bytes{0x12, 0xA5, 0x56}));
  EXPECT_EQ(doc.caret(), 2u);
  doc.TakeHints();
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.data()[1], 0xA4);
  EXPECT_EQ(doc.caret(), 1u);
  // The undone step tells the views where to put the caret, which goes back to the byte that
  // changed.
  EXPECT_EQ(doc.TakeHints(), (std::vector<std::pair<int, int>>{{kHintCaretTo, 1}}));
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.data()[1], 0x34);
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  EXPECT_EQ(doc.data()[1], 0xA5);
  // The caret stops at the last byte; the text column writes whole bytes.
  ASSERT_EQ(doc.Edit("caret text 1"), 0);
  ASSERT_EQ(doc.Edit("text xyz"), 0);
  // x goes into byte 1 and y into byte 2. The caret cannot go further, so z overwrites the y;
  // typing does not lengthen the data.
  EXPECT_EQ(doc.data(), (Bytes{0x12, 'x', 'z'}));
  EXPECT_EQ(doc.caret(), 2u);
  EXPECT_EQ(doc.Edit("hex G"), 1);
  ASSERT_EQ(doc.LoadFromFile({}, {}), 0);
  EXPECT_EQ(doc.Edit("hex 1"), 1);  // nothing to type into
}

TEST(Hex, SizeChangesWithUndo) {
  HexSite site;
  CHexEditorDoc doc(&site);
  // With parentheses this is 40 zero bytes; braces would make a vector of the one byte 40. The
  // loop then fills in values that differ from their neighbours, so a shift by a byte would be
  // noticed.
  Bytes forty(40);
  for (size_t i = 0; i < forty.size(); ++i) forty[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(doc.LoadFromFile(forty, {}), 0);
  doc.SelectElement(39);
  ASSERT_EQ(doc.Edit("size 10"), 0);
  EXPECT_EQ(doc.data(), Bytes(forty.begin(), forty.begin() + 10));
  // The caret stood on byte 39, which no longer exists, and is moved to the last one that does.
  EXPECT_EQ(doc.caret(), 9u);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  // The step has to keep the 30 bytes that were cut off, since they cannot be had from anywhere
  // else.
  EXPECT_EQ(doc.data(), forty);
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  EXPECT_EQ(doc.data().size(), 10u);
  ASSERT_EQ(doc.Edit("size 20"), 0);
  Bytes grown(forty.begin(), forty.begin() + 10);
  // The ten new bytes are zeros; the data removed by "size 10" must not reappear there.
  grown.resize(20, 0);
  EXPECT_EQ(doc.data(), grown);
  ASSERT_EQ(doc.OnCommand(kCmdUndo), 0);
  EXPECT_EQ(doc.data().size(), 10u);
  ASSERT_EQ(doc.OnCommand(kCmdRedo), 0);
  EXPECT_EQ(doc.data(), grown);
  size_t steps = doc.undo().UndoDescriptions().size();
  ASSERT_EQ(doc.Edit("size 20"), 0);
  // A size equal to the present one is accepted and leaves no step.
  EXPECT_EQ(doc.undo().UndoDescriptions().size(), steps);
  EXPECT_EQ(doc.Edit("size 16777217"), 1);
  EXPECT_EQ(doc.Edit("size -1"), 1);
  EXPECT_EQ(doc.Edit("size x"), 1);
  // One message for each of the three refused texts: one byte above the limit of 16 * 1024 * 1024,
  // a negative number and no number at all. The limit itself is accepted below.
  ASSERT_EQ(site.boxes.size(), 3u);
  EXPECT_EQ(site.boxes[0], "0: A custom resource can be at most 16777216 bytes (16 MB) long.");
  EXPECT_EQ(doc.data(), grown);
  ASSERT_EQ(doc.Edit("size 16777216"), 0);
  EXPECT_EQ(doc.data().size(), 16777216u);
  EXPECT_EQ(doc.undo().UndoDescriptions().front(), "Resource size");
}

// ---------------------------------------------------------------------------------------------
// The plug-ins through the test host

pftest::RunOptions WithErrors() {
  // Collects the error stream together with the normal output, so a failed assertion that prints
  // r.out also shows what the tool complained about.
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  return o;
}

// A plug-in's module beside the test host.
std::string PluginPath(const std::string& plugin) {
  // Derived from the path of the host, so the tests use the plug-ins that lie in the same folder
  // as the host they start.
  return std::filesystem::path(REHOST_PATH).parent_path().string() + "/" + plugin + ".so";
}

// Starts the test host with one plug-in. The arguments after the plug-in's name are a small script
// of options and commands that the host carries out in order on one document, for example "load",
// a file, "select", a row, "save", a file.
pftest::RunResult Host(const std::string& plugin, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {REHOST_PATH, plugin};
  argv.insert(argv.end(), args.begin(), args.end());
  return pftest::Run(argv, WithErrors());
}

TEST(Plugins, Descriptors) {
  // What the plug-ins say about themselves is compared as a whole. A changed class ID, template
  // text, toolbar command or menu number shows up here and has to be entered in this table
  // deliberately.
  struct Case {
    const char* plugin;
    const char* expected;
  } cases[] = {
      {"phrasebook",
       "clsid {A00B5AE0-3A6E-101B-AFE9-04021C007002}\n"
       "template 2600 \"\\nStringEditor\\nString table\"\n"
       "toolbar bitmap 2602 count 10: 57643 57644 0 57635 57634 57637 0 47000 47001 47002\n"
       "palette bitmap 0 count 0 columns 0: \n"
       "menu 2603 in-place menu 2603\n"},
      {"keyring",
       "clsid {E70E5300-44B6-101B-AFE9-04021C007002}\n"
       "template 3204 \"\\nAcceleratorEditor\\nAccelerator table\"\n"
       "toolbar bitmap 3200 count 9: 57643 57644 0 57635 57634 57637 0 50000 50001\n"
       "palette bitmap 0 count 0 columns 0: \n"
       "menu 3201 in-place menu 3201\n"},
      {"trellis",
       "clsid {6DF47E20-1BC3-101B-AFE9-04021C007002}\n"
       "template 2000 \"\\nMenuEditor\\nMenu\"\n"
       "toolbar bitmap 2005 count 10: 57643 57644 0 57635 57634 57637 0 43002 43003 43004\n"
       "palette bitmap 2006 count 1 columns 1: 43005\n"
       "menu 2002 in-place menu 2002\n"},
      {"stamper",
       "clsid {871EAA00-5AB2-101B-AFE9-04021C007002}\n"
       "template 3404 \"\\nVersionEditor\\nVersion info\"\n"
       "toolbar bitmap 3400 count 9: 57643 57644 0 57635 57634 57637 0 51000 51001\n"
       "palette bitmap 0 count 0 columns 0: \n"
       "menu 3401 in-place menu 3401\n"},
      {"nibbler",
       "clsid {64DA71A0-4242-101B-AFE9-04021C007002}\n"
       "template 3000 \"\\nHexEditori\\nCustom data\"\n"
       "toolbar bitmap 3004 count 3: 57643 57644 0\n"
       "palette bitmap 0 count 0 columns 0: \n"
       "menu 3003 in-place menu 3003\n"},
  };
  for (const Case& c : cases) {
    pftest::RunResult r = Host(c.plugin, {"info"});
    ASSERT_TRUE(r.ok()) << r.out;
    EXPECT_EQ(r.out, c.expected);
  }
}

// The menu editor's Break combo box reads its entries from the module: a count, then per entry a
// text and the command it sends.
TEST(Plugins, TheMenuEditorCarriesTheBreakChoices) {
  // The module is opened with the Windows resource functions, which take a Windows file name; the
  // path of the host system is converted first.
  HMODULE module = LoadLibraryA(pf::WindowsFileName(PluginPath("trellis")).c_str());
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(19022), "CBLIST");
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  // The pointer leads into the loaded module and is valid only until FreeLibrary, so the bytes are
  // copied before they are taken apart.
  std::vector<uint8_t> bytes(data, data + SizeofResource(module, found));
  pf::ByteReader in(bytes.data(), bytes.size());
  const uint16_t count = in.U16();
  std::vector<std::pair<std::string, uint16_t>> entries;
  // Asking in.ok() as well ends the loop when the data runs out, even if the count at the start
  // promises more entries.
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    std::string text;
    for (uint8_t c = in.U8(); c && in.ok(); c = in.U8()) text += static_cast<char>(c);
    const uint16_t value = in.U16();
    entries.emplace_back(text, value);
  }
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, uint16_t>>{{"None", 19006}, {"Bar", 19012}, {"Column", 19007}}));
  // Nothing may follow the last entry, so a count that is too small is noticed too.
  EXPECT_EQ(in.remaining(), 0u);
  FreeLibrary(module);
}

TEST(Plugins, StringTableSessionThroughTheHost) {
  pftest::TempDir dir;
  // The file has the strings in sorted order already. That is what allows the saved file to be
  // compared with it byte for byte at the end.
  WriteHostFile(dir.host("s.bin"), StringTable({{1, "Open"}, {2, "Close"}, {3, "Save"}, {7, "Exit"}}));
  // Command 47000 adds a string and 57643 undoes a step. The refused "id 2" shows its message and
  // a line in the output but does not end the run, and it leaves no step: two undos are enough to
  // get back to the loaded table.
  pftest::RunResult r = Host("phrasebook", {"load", dir.host("s.bin"), "select", "1", "props", "cmd", "47000", "items",
                                            "edit", "text Save \\\"as\\\"", "edit", "id 2", "cmd", "57643", "cmd",
                                            "57643", "items", "save", dir.host("o.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out,
            "Properties: String table\n"
            "  * General (page 2605)\n"
            "  1 - \"Open\"\n"
            "  2 - \"Close\"\n"
            "  3 - \"Save\"\n"
            "* 4 IDS_STRING4 \"new string\"\n"
            "  7 - \"Exit\"\n"
            "undo: New string\n"
            "box 2609: Each string within a string table must have a resource ID with a unique value.\r"
            "\\nPlease enter a new unique ID.\n"
            "edit id 2: refused\n"
            "  1 - \"Open\"\n"
            "  2 - \"Close\"\n"
            "* 3 - \"Save\"\n"
            "  7 - \"Exit\"\n"
            "STRINGTABLE \r\nBEGIN\r\n    1,\t\"Open\"\r\n    2,\t\"Close\"\r\n    3,\t\"Save\"\r\n    7,\t\"Exit\"\r\n"
            "END\r\n");
  EXPECT_EQ(ReadHostFile(dir.host("o.bin")), ReadHostFile(dir.host("s.bin")));
}

TEST(Plugins, StandardMenusThroughTheHost) {
  pftest::TempDir dir;
  // Three commands each insert a ready-made popup, and three undos take them out again. The tree
  // is listed once before and once after the undos.
  pftest::RunResult r = Host("trellis", {"new", "select", "2", "cmd", "19026", "cmd", "19027", "cmd", "19025", "items",
                                         "props", "cmd", "57643", "cmd", "57643", "cmd", "57643", "items"});
  ASSERT_TRUE(r.ok()) << r.out;
  std::string out = r.out;
  // File first, Help last, Edit at the insert point (after the current item).
  size_t file = out.find("popup \"File\""), help = out.find("popup \"Help\" flags 0x4000"),
         edit = out.find("popup \"Edit\""), item = out.find("item \"Item\"");
  ASSERT_NE(file, std::string::npos) << out;
  EXPECT_LT(file, item);
  EXPECT_LT(item, edit);
  EXPECT_LT(edit, help);
  EXPECT_NE(out.find("item \"&New\" ID_FILE_NEW=57600"), std::string::npos);
  EXPECT_NE(out.find("undo: Barwright; Barwright; Barwright\n"), std::string::npos);
  EXPECT_NE(out.find("Properties: Menu item (100)\n  * General (page 2011)\n"), std::string::npos) << out;
  ASSERT_NE(out.rfind("  0 menu bar"), std::string::npos);
  // rfind finds the second listing. It has to be the menu "new" made, with the item selected at
  // the start current again.
  EXPECT_EQ(out.substr(out.rfind("  0 menu bar")),
            "  0 menu bar\n"
            "  1   popup \"Popup menu\" IDM_ITEM=32771\n"
            "* 2     item \"Item\" IDM_ITEM1=32772\n"
            "  3     End of popup\n"
            "  4   End of popup\n"
            "connect: prompt \"No string table\" (disabled), key No accelerator table (disabled)\n");
}

TEST(Plugins, AcceleratorSessionThroughTheHost) {
  pftest::TempDir dir;
  // The first entry has flags 0x0B, with No Invert, so that the saved file can show whether undo
  // restores that bit after the capture has replaced it.
  Bytes table = AccelTable32({{0x0B, 'O', 100}, {0x01, 0x70, 200}});
  WriteHostFile(dir.host("a.bin"), table);
  pftest::RunResult r =
      Host("keyring", {"--name", "IDR_MAIN", "load", dir.host("a.bin"), "props", "select", "1", "props", "edit",
                       "capture 100 Ctrl+Shift+VK_F5", "edit", "key nonsense", "edit", "shift", "items", "cmd", "57643",
                       "cmd", "57643", "cmd", "57643", "items", "save", dir.host("o.bin"), "cmd", "57644", "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  // Two steps were recorded, so the third undo is reported as not available. The file is saved at
  // that point, before the redo, and the script written after it shows the captured key for 100
  // with the original one for 200.
  EXPECT_EQ(r.out,
            "No selection\n"
            "Properties: Accelerator (IDR_MAIN)\n"
            "  * General (page 3203)\n"
            "box 3214: Invalid virtual key name.  Please enter a numeric code or one of the VK_ identifiers from the "
            "list, or select one from the popup list.\n"
            "edit key nonsense: refused\n"
            "  100 - Shift+Ctrl+VK_F5 VIRTUAL\n"
            "* 200 - Shift+VK_F1 VIRTUAL\n"
            "undo: Set key; Set key\n"
            "cmd 57643: not available\n"
            "* 100 - Ctrl+\"O\" VIRTUAL\n"
            "  200 - VK_F1 VIRTUAL\n"
            "IDR_MAIN\tACCELERATORS \r\nBEGIN\r\n"
            "\tVK_F5,\t100,\tVIRTKEY,\tSHIFT,\tCONTROL\r\n"
            "\tVK_F1,\t200,\tVIRTKEY\r\n"
            "END\r\n");
  EXPECT_EQ(ReadHostFile(dir.host("o.bin")), table);
}

// ---------------------------------------------------------------------------------------------
// Oracles

struct Compiled {
  // Compiles the fixture into a folder of its own that lives as long as the object. A constructor
  // cannot return a result, so success is kept in ok, and a test has to assert it before it
  // extracts anything.
  pftest::TempDir dir;
  bool ok = false;
  Compiled() {
    std::string rc = std::string(TABLES_FIXTURES) + "/tables.rc";
    ok = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir.host("t.res"), "--", rc}).ok();  // "--": a path such as /c... is no switch
  }
  // Takes one resource out of t.res with the shell's file tool and writes its bytes under the
  // given name in the folder.
  bool Extract(const char* type, const char* name, const char* out) {
    return pftest::Run({RESFILE_PATH, "extract", dir.host("t.res"), type, name, dir.host(out)}).ok();
  }
};

TEST(Oracles, CompiledStringTableRoundTripsThroughTheShellsSplit) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  // Compares with a compiler's output in both directions: its table loaded and saved has to give
  // the same bytes, and the editor's statement compiled has to give them as well.
  ASSERT_TRUE(c.Extract("STRTABLE", "1", "s.bin"));
  pftest::RunResult r = Host("phrasebook", {"load", c.dir.host("s.bin"), "save", c.dir.host("o.bin"), "items"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("  2 - \"a\\tb\"\"c\\\\\"\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("  40 "), std::string::npos) << r.out;  // an empty string is no string
  EXPECT_EQ(ReadHostFile(c.dir.host("o.bin")), ReadHostFile(c.dir.host("s.bin")));
  // Split again by the shell: the file is the compiler's, as the shell writes it.
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "copy", c.dir.host("t.res"), c.dir.host("a.res")}).ok());
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "replace", c.dir.host("t.res"), "STRTABLE", "1", c.dir.host("o.bin"),
                           c.dir.host("b.res")})
                  .ok());
  // Not compared with t.res itself: a.res is the same file merely copied by the tool, so both
  // sides went through the same writer, and a difference could come only from the string table.
  EXPECT_EQ(ReadHostFile(c.dir.host("b.res")), ReadHostFile(c.dir.host("a.res")));

  // Our statement compiled gives our bytes.
  r = Host("phrasebook", {"load", c.dir.host("s.bin"), "script", c.dir.host("s.rc")});
  ASSERT_TRUE(r.ok()) << r.out;
  // The table was loaded without names, so the statement has plain numbers and compiles without a
  // preprocessor or any definitions.
  r = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", c.dir.host("s.res"), c.dir.host("s.rc")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("s.res"), "STRTABLE", "1", c.dir.host("s2.bin")}).ok());
  EXPECT_EQ(ReadHostFile(c.dir.host("s2.bin")), ReadHostFile(c.dir.host("s.bin")));
}

// The virtual-key names as #define lines, for a compiler that preprocesses our statements.
std::string VirtualKeyDefines() {
  std::string out;
  // The names come from the editor's own table. A wrong code in it would therefore give compiled
  // bytes that differ from the compiler's original in the test below.
  for (const VirtualKey& k : kVirtualKeys) out += "#define " + std::string(k.name) + " " + std::to_string(k.code) + "\n";
  return out;
}

TEST(Oracles, CompiledAcceleratorsRoundTripAndOurStatementCompilesToOurBytes) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  ASSERT_TRUE(c.Extract("9", "101", "a.bin"));
  // The statement begins with the resource's name, so the host is told "101"; the compiled result
  // can then be extracted under the same name as the original.
  pftest::RunResult r = Host("keyring", {"--name", "101", "load", c.dir.host("a.bin"), "save", c.dir.host("o.bin"),
                                         "script", c.dir.host("a.rc"), "items"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out,
            "  40001 - Ctrl+\"A\" VIRTUAL\n"
            "  40002 - ^C ASCII\n"
            "  40003 - x ASCII\n"
            "  40004 - Shift+Ctrl+VK_F5 VIRTUAL\n"
            "  40005 - Alt+VK_DELETE VIRTUAL\n"
            "  40006 - \"5\" VIRTUAL\n");
  EXPECT_EQ(ReadHostFile(c.dir.host("o.bin")), ReadHostFile(c.dir.host("a.bin")));
  c.dir.write("keys.h", VirtualKeyDefines());
  // The statement writes keys as VK_ names, which the compiler does not know by itself. The
  // definitions are put in front of it through an include, and this run leaves the preprocessor
  // on.
  c.dir.write("c.rc", "#include \"keys.h\"\n" + c.dir.read("a.rc"));
  r = pftest::Run({"llvm-rc-14", "-I", c.dir.host(), "-fo", c.dir.host("c.res"), c.dir.host("c.rc")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("c.res"), "9", "101", c.dir.host("c.bin")}).ok());
  EXPECT_EQ(ReadHostFile(c.dir.host("c.bin")), ReadHostFile(c.dir.host("a.bin")));
}

TEST(Oracles, CompiledMenuRoundTripsAndOurStatementCompilesToOurBytes) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  ASSERT_TRUE(c.Extract("4", "200", "m.bin"));
  // One run loads, saves, writes the statement and lists the items, so the three results describe
  // the same document.
  pftest::RunResult r = Host("trellis", {"--name", "200", "load", c.dir.host("m.bin"), "save", c.dir.host("o.bin"),
                                         "script", c.dir.host("m.rc"), "items"});
  ASSERT_TRUE(r.ok()) << r.out;
  // Checks the escapes in the listing: the quotes are doubled and the backslash is written as two.
  EXPECT_NE(r.out.find("item \"Say \"\"hi\"\" \\\\ back\" 102 flags 0x0042"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("popup \"&Help\" flags 0x4000"), std::string::npos) << r.out;
  EXPECT_EQ(ReadHostFile(c.dir.host("o.bin")), ReadHostFile(c.dir.host("m.bin")));
  r = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", c.dir.host("s.res"), c.dir.host("m.rc")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("s.res"), "4", "200", c.dir.host("s.bin")}).ok());
  // The compiled statement against the original resource, which also covers the keywords written
  // for flags such as 0x0042 and the help popup's 0x4000.
  EXPECT_EQ(ReadHostFile(c.dir.host("s.bin")), ReadHostFile(c.dir.host("m.bin")));
}

// MENUEX, which llvm-rc-14 refuses: our statement compiled by wrc gives our bytes.
TEST(Oracles, OurExtendedMenuCompiledByWrcGivesOurBytes) {
  if (!pftest::HaveTool("wrc")) GTEST_SKIP() << "wrc is not installed";
  pftest::TempDir dir;
  pftest::RunResult r =
      Host("trellis", {"--platform", "ext", "--name", "300", "new", "cmd", "19027", "select", "4", "edit", "helpid 9",
                       "select", "6", "edit", "flag checked", "edit", "flag grayed", "cmd", "43003", "cmd", "43002",
                       "edit", "text tab\\there", "edit", "flag menubarbreak", "script", dir.host("m.rc"), "save",
                       dir.host("m.bin")});
  ASSERT_TRUE(r.ok()) << r.out;
  // No output means that no edit was refused and no message shown, since the host prints both.
  EXPECT_EQ(r.out, "");
  // The statement writes the commands by name, so the compiler needs their values. They have to be
  // the ones the editor chose, 32771 and the following for new items, or the bytes would differ.
  std::string defines =
      "#define IDM_ITEM 32771\n#define IDM_ITEM1 32772\n#define IDM_ITEM2 32773\n#define ID_HELP_INDEX 57666\n"
      "#define ID_HELP_USING 57667\n#define ID_APP_ABOUT 57664\n";
  dir.write("c.rc", defines + dir.read("m.rc"));
  r = pftest::Run({"wrc", "-o", dir.host("c.res"), dir.host("c.rc")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("c.res"), "4", "300", dir.host("c.bin")}).ok());
  EXPECT_EQ(ReadHostFile(dir.host("c.bin")), ReadHostFile(dir.host("m.bin")));
}

TEST(Oracles, CompiledVersionInformationRoundTripsAndOurStatementCompilesToOurBytes) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  ASSERT_TRUE(c.Extract("16", "1", "v.bin"));
  pftest::RunResult r = Host("stamper", {"--name", "1", "load", c.dir.host("v.bin"), "save", c.dir.host("o.bin"),
                                         "script", c.dir.host("v.rc"), "items"});
  ASSERT_TRUE(r.ok()) << r.out;
  // The listing shows the numbers in words: 1,2,3,4 from the packed words, the flags by their
  // display names and the language and character set behind the key 040904E4.
  EXPECT_EQ(r.out,
            "* 0 file version 1,2,3,4, product version 5,6,7,8, flags Debug, Pre-release, OS 32 bit Windows on NT, type "
            "Dynamic link library\n"
            "  1 block 040904E4 (U.S. English, Windows, Multilingual)\n"
            "      CompanyName \"Acme\"\n      FileDescription \"Tables\"\n      FileVersion \"1.2.3.4\"\n"
            "      InternalName \"tables\"\n      OriginalFilename \"tables.exe\"\n      ProductName \"Kit\"\n"
            "      ProductVersion \"5.6\"\n");
  Bytes theirs = ReadHostFile(c.dir.host("v.bin")), ours = ReadHostFile(c.dir.host("o.bin"));
  EXPECT_EQ(ours, theirs);
  // The symbols the statement uses, defined here because the test has no Windows headers to
  // include.
  c.dir.write("ver.h",
              "#define VS_FFI_FILEFLAGSMASK 0x3FL\n#define VS_FF_DEBUG 0x1L\n#define VS_FF_PRERELEASE 0x2L\n"
              "#define VOS_NT_WINDOWS32 0x40004L\n#define VFT_DLL 0x2L\n");
  c.dir.write("c.rc", "#include \"ver.h\"\n" + c.dir.read("v.rc"));
  r = pftest::Run({"llvm-rc-14", "-I", c.dir.host(), "-fo", c.dir.host("c.res"), c.dir.host("c.rc")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("c.res"), "16", "1", c.dir.host("c.bin")}).ok());
  EXPECT_EQ(ReadHostFile(c.dir.host("c.bin")), ours);

  // A last text whose end is not at a multiple of 4 (the new resource's empty ones): the compiler
  // leaves that padding out of the parents' lengths, where we round every length into the parent
  // but a string table's. That is the one difference, and it reads back the same.
  c.dir.write("defs.h", "#define VS_FFI_FILEFLAGSMASK 0x3FL\n#define VOS_DOS_WINDOWS16 0x10001L\n#define VFT_APP 1L\n");
  r = Host("stamper", {"--name", "2", "new", "script", c.dir.host("n.rc"), "save", c.dir.host("n.bin")});
  ASSERT_TRUE(r.ok()) << r.out;
  c.dir.write("cn.rc", "#include \"defs.h\"\n" + c.dir.read("n.rc"));
  r = pftest::Run({"llvm-rc-14", "-I", c.dir.host(), "-fo", c.dir.host("cn.res"), c.dir.host("cn.rc")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("cn.res"), "16", "2", c.dir.host("cn.bin")}).ok());
  Bytes compiledNew = ReadHostFile(c.dir.host("cn.bin")), ourNew = ReadHostFile(c.dir.host("n.bin"));
  // States that the two really differ. Without this check the equality after RoundLengths would
  // say nothing about the rounding.
  EXPECT_NE(compiledNew, ourNew);
  r = Host("stamper", {"load", c.dir.host("cn.bin"), "save", c.dir.host("again.bin")});
  ASSERT_TRUE(r.ok()) << r.out;
  // Loading the compiler's form and saving it gives exactly the editor's own, so the difference
  // does not build up over several rounds.
  EXPECT_EQ(ReadHostFile(c.dir.host("again.bin")), ourNew);
  // Both sides are rounded, not just the compiler's, because the editor too leaves the length of a
  // string table unrounded in its parent.
  RoundLengths(compiledNew, 0, compiledNew.size());
  RoundLengths(ourNew, 0, ourNew.size());
  EXPECT_EQ(compiledNew, ourNew);
}

// The version resources the compilers write, each read and saved: one element or none, either
// order, several tables in one or in two StringFileInfo elements, every padding they leave.
TEST(Oracles, EveryCompilersVersionResourcesAreRead) {
  // The fixture holds the resources 1 to 5; the text below is appended as number 6 for the
  // compilers that take several pairs in one VALUE.
  const std::string fixture = std::string(TABLES_FIXTURES) + "/versions.rc";
  // Several tables with one Translation of every pair (our compiler takes one pair a VALUE).
  const std::string pairs =
      "\n6 VERSIONINFO\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904B0\"\n    BEGIN\n"
      "      VALUE \"CompanyName\", \"Acme\"\n    END\n    BLOCK \"041104E4\"\n    BEGIN\n    END\n  END\n"
      "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200, 0x411, 1252\n  END\nEND\n";
  // What the listing has to show for resources 1 to 6, without its first line. The empty text for
  // number 3 stands for a resource without any block.
  const char* expected[] = {
      "  1 block 040904B0 (U.S. English, Unicode)\n      CompanyName \"Acme\"\n",
      "  1 block 040904B0 (U.S. English, Unicode)\n",
      "",
      "  1 block 040704E4 (German, Windows, Multilingual)\n      CompanyName \"Kit\"\n      ProductName \"Kit!\"\n",
      "  1 block 040904B0 (U.S. English, Unicode)\n      CompanyName \"Acme\"\n"
      "  2 block 040C04E4 (French, Windows, Multilingual)\n      FileVersion \"5\"\n",
      "  1 block 040904B0 (U.S. English, Unicode)\n      CompanyName \"Acme\"\n"
      "  2 block 041104E4 (Japanese, Windows, Multilingual)\n",
  };
  // sixteen says that the compiler writes the 16-bit form, so the host has to be told the
  // platform; withPairs that it also gets resource 6.
  struct Compiler {
    const char* tool;
    std::vector<std::string> args;  // the output "v.res" and the input "v.rc" in the run's folder
    bool sixteen, withPairs;
  } compilers[] = {
      {"llvm-rc-14", {"llvm-rc-14", "-no-preprocess", "-fo", "v.res", "v.rc"}, false, true},
      {"i686-w64-mingw32-windres", {"i686-w64-mingw32-windres", "--preprocessor=cat", "-O", "res", "-o", "v.res", "v.rc"},
       false, true},
      {KILNC_PATH, {KILNC_PATH, "-32", "-ov.res", "v.rc"}, false, false},
      {KILNC_PATH, {KILNC_PATH, "-ov.res", "v.rc"}, true, false},
  };
  // Compilers that are not installed are passed over. The count tells that case from a real
  // success: with none of them there the test is skipped and does not pass without having checked
  // anything.
  size_t ran = 0;
  for (const Compiler& compiler : compilers) {
    if (!pftest::HaveTool(compiler.tool)) continue;
    SCOPED_TRACE(compiler.args[0] + (compiler.sixteen ? " (16-bit)" : ""));
    pftest::TempDir dir;
    Bytes script = ReadHostFile(fixture);
    // The script goes into the folder under a fixed name, and the compiler runs in that folder, so
    // the arguments in the table need no paths.
    dir.write("v.rc", std::string(script.begin(), script.end()) + (compiler.withPairs ? pairs : ""));
    pftest::RunOptions o = WithErrors();
    o.cwd = dir.host();
    pftest::RunResult r = pftest::Run(compiler.args, o);
    ASSERT_TRUE(r.ok()) << r.out;
    ++ran;
    for (size_t n = 1; n <= (compiler.withPairs ? 6u : 5u); ++n) {
      SCOPED_TRACE("resource " + std::to_string(n));
      std::string bin = dir.host("v" + std::to_string(n) + ".bin"), saved = dir.host("s" + std::to_string(n) + ".bin");
      ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("v.res"), "16", std::to_string(n), bin}).ok());
      std::vector<std::string> platform;
      if (compiler.sixteen) platform = {"--platform", "16"};
      auto run = [&](const std::string& file, const std::string& out) {
        std::vector<std::string> args = platform;
        for (const char* a : {"load", file.c_str(), "items", "save", out.c_str()}) args.push_back(a);
        r = Host("stamper", args);
        EXPECT_TRUE(r.ok()) << r.out;
        // Drops the first line, which describes the fixed information and is not what is compared
        // here. If there is no line end, find returns npos, npos + 1 is 0 and the whole output is
        // returned.
        return r.out.substr(std::min(r.out.size(), r.out.find('\n') + 1));
      };
      EXPECT_EQ(run(bin, saved), expected[n - 1]);
      // Saved by the editor (both elements, our padding), it reads the same.
      EXPECT_EQ(run(saved, dir.host("again.bin")), expected[n - 1]);
    }
  }
  if (!ran) GTEST_SKIP() << "no resource compiler is installed";
}

TEST(Oracles, CompiledRawDataRoundTripsAndOurStatementCompilesToOurBytes) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  ASSERT_TRUE(c.Extract("MYDATA", "300", "h.bin"));
  // Established first, because the edits below and their expected results start from these three
  // bytes.
  EXPECT_EQ(ReadHostFile(c.dir.host("h.bin")), (Bytes{0x12, 0x34, 0x56}));
  pftest::RunResult r = Host("nibbler", {"--name", "300", "--type", "MYDATA", "load", c.dir.host("h.bin"), "edit",
                                         "hex 7", "edit", "size 5", "save", c.dir.host("o.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  // "hex 7" replaces the upper half of byte 0, so 12 becomes 72, and "size 5" adds two zeros. As
  // words that is 72 34 to 0x3472 and 56 00 to 0x56, with the fifth byte as the string \0.
  EXPECT_EQ(r.out, "300\tMYDATA\t\r\nBEGIN\r\n\t0x3472, 0x56, \"\\0\"\r\nEND");
  // The script writer ends each statement with CR LF.
  c.dir.write("h.rc", r.out + "\r\n");
  r = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", c.dir.host("h.res"), c.dir.host("h.rc")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("h.res"), "MYDATA", "300", c.dir.host("h2.bin")}).ok());
  EXPECT_EQ(ReadHostFile(c.dir.host("h2.bin")), ReadHostFile(c.dir.host("o.bin")));
  EXPECT_EQ(ReadHostFile(c.dir.host("o.bin")), (Bytes{0x72, 0x34, 0x56, 0, 0}));
}

// The sections of a 32-bit executable: name, raw offset and raw size.
struct Section {
  std::string name;
  uint32_t raw, size;
};

std::vector<Section> Sections(const Bytes& b) {
  std::vector<Section> out;
  pf::ByteReader in(b);
  // Too short to hold the offset of the PE header, which is the last word of the 64-byte DOS
  // header. The caller sees an empty list and asserts that it is not.
  if (b.size() < 0x40) return out;
  in.Skip(0x3C);
  uint32_t pe = in.U32();
  pf::ByteReader h(b);
  // Past the 4-byte signature and the machine word to the number of sections. A second reader is
  // used so that the offset can be counted from the start of the file.
  h.Skip(pe + 6);
  uint16_t count = h.U16();
  // The time stamp and the two symbol table fields. The next word is the size of the optional
  // header, which together with the characteristics lies before the section table and has to be
  // skipped by that size.
  h.Skip(12);
  uint16_t optional = h.U16();
  h.Skip(2 + optional);
  for (uint16_t i = 0; i < count && h.ok(); ++i) {
    // The name field has 8 bytes and no terminating zero when all of them are used, hence the
    // fixed length first and the search for a zero limited to 8 after it.
    std::string name(reinterpret_cast<const char*>(h.current()), 8);
    name.resize(strnlen(name.c_str(), 8));
    // The name, which was read without moving on, and the virtual size and address. The raw size
    // comes before the raw offset in the file, which fixes the order of the two reads below.
    h.Skip(16);
    uint32_t size = h.U32(), raw = h.U32();
    // The remaining 16 of the 40 bytes an entry has, so the next round starts at the next section.
    h.Skip(16);
    out.push_back({name, raw, size});
  }
  return out;
}

// The kit's string program linked again with a version resource: its CompanyName changed with
// the version editor and put back by the shell's file code; the other sections stay byte for
// byte, the tools accept the file and the program still runs.
TEST(Oracles, KitExecutableWithAnEditedVersionResource) {
  // The files of the kit may be absent, as may the tools, and in both cases the test is skipped
  // before anything is built.
  const std::string kit = TABLES_KIT_DIR;
  for (const char* tool : {"llvm-rc-14", "lld-link", "qemu-i386"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!std::filesystem::exists(kit + "/restext.obj") || !std::filesystem::exists(TABLES_PERUN))
    GTEST_SKIP() << "the kit's restext.obj or pe-run is not there";
  pftest::TempDir dir;
  ASSERT_TRUE(pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir.host("k.res"), "--",
                           std::string(TABLES_FIXTURES) + "/kitver.rc"})
                  .ok());
  // Linked without the standard libraries: the kit's object and its kernel32 import library are
  // all the program needs, and k.res adds the version resource.
  pftest::RunResult r = pftest::Run({"lld-link", "/nologo", "/nodefaultlib", "/entry:start", "/subsystem:console",
                                     "/out:" + dir.host("k.exe"), kit + "/restext.obj", dir.host("k.res"),
                                     kit + "/kernel32.lib"},
                                    WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("k.exe"), "16", "1", dir.host("v.bin")}).ok());
  r = Host("stamper", {"--name", "1", "load", dir.host("v.bin"), "select", "1", "edit", "value CompanyName Tables Co",
                       "save", dir.host("v2.bin")});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "");
  // The replacement works on a copy, so k.exe stays as the linker made it and can be compared
  // section by section.
  std::filesystem::copy_file(dir.host("k.exe"), dir.host("e.exe"));
  r = pftest::Run({RESFILE_PATH, "replace", dir.host("e.exe"), "16", "1", dir.host("v2.bin")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  // The resource reads back with the new text.
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("e.exe"), "16", "1", dir.host("v3.bin")}).ok());
  // The resource taken out of the changed program equals the file the editor saved, so the tool
  // stored it without altering it.
  EXPECT_EQ(ReadHostFile(dir.host("v3.bin")), ReadHostFile(dir.host("v2.bin")));
  Bytes before = ReadHostFile(dir.host("k.exe")), after = ReadHostFile(dir.host("e.exe"));
  std::vector<Section> a = Sections(before), b = Sections(after);
  ASSERT_EQ(a.size(), b.size());
  // An empty list on both sides would pass the comparison of the sizes and leave the loop with
  // nothing to check.
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    // The new text has another length, so the resource section changes, and the relocations are
    // left out of the comparison as well.
    if (a[i].name == ".rsrc" || a[i].name == ".reloc") continue;
    // The ranges are checked before the iterators are formed, in size_t so that the sum of two
    // 32-bit numbers cannot wrap.
    ASSERT_LE(size_t(a[i].raw) + a[i].size, before.size());
    ASSERT_LE(size_t(b[i].raw) + b[i].size, after.size());
    EXPECT_EQ(Bytes(before.begin() + a[i].raw, before.begin() + a[i].raw + a[i].size),
              Bytes(after.begin() + b[i].raw, after.begin() + b[i].raw + b[i].size))
        << a[i].name;
  }
  pftest::RunOptions here;
  here.cwd = dir.host();
  here.err = pftest::RunOptions::kWithOut;
  // Running the program is the test that its headers still fit its sections; the greeting shows
  // that it got as far as its own code.
  r = pftest::Run({"qemu-i386", TABLES_PERUN, dir.host("e.exe"), "e.exe"}, here);
  EXPECT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("Hello from the kit"), std::string::npos) << r.out;
  // This tool and the next are extra witnesses. Without them the test goes on, since the checks
  // above do not depend on them.
  if (pftest::HaveTool("llvm-readobj-14")) {
    r = pftest::Run({"llvm-readobj-14", "--coff-resources", dir.host("e.exe")}, WithErrors());
    EXPECT_TRUE(r.ok()) << r.out;
    EXPECT_NE(r.out.find("Type: VERSIONINFO (ID 16)"), std::string::npos) << r.out;
  }
  if (pftest::HaveTool("llvm-objdump-14")) {
    r = pftest::Run({"llvm-objdump-14", "-p", dir.host("e.exe")}, WithErrors());
    EXPECT_TRUE(r.ok()) << r.out;
  }
  std::string python;
  // Takes the first interpreter that can import pefile; the one found first on the path may be an
  // installation without it.
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (python.empty() && pftest::Run({p, "-c", "import pefile"}).ok()) python = p;
  // Skips only the last check. Everything above has been carried out by then, and a failure there
  // is still reported.
  if (python.empty()) GTEST_SKIP() << "python3-pefile is not installed: the version text was not read by it";
  dir.write("read.py",
            "import pefile, sys\n"
            "p = pefile.PE(sys.argv[1])\n"
            "for fi in p.FileInfo[0]:\n"
            "    for st in getattr(fi, 'StringTable', []):\n"
            "        print(st.entries[b'CompanyName'].decode())\n");
  r = pftest::Run({python, dir.host("read.py"), dir.host("e.exe")}, WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  // Read by a library that has nothing to do with the editor, the new name has to come out without
  // stray characters at its end.
  EXPECT_EQ(r.out, "Tables Co\n");
}

TEST(Plugins, FuzzInputsReplay) {
  auto files = pftest::ReplayFuzzFolder(TABLES_FUZZ_DIR, PfFuzzTablesReaders);
  // The lower limit makes the test fail when the folder is empty or the path is wrong; a replay of
  // no files would otherwise succeed.
  EXPECT_GE(files.size(), 7u);
}

// The Connect page finds the file's string table and the accelerator table with the menu's own ID.
TEST(Plugins, ConnectPageFindsTheTablesOfTheFile) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  // The fixture has two accelerator tables, 101 and 200. The menu is number 200, so only the
  // second belongs to it, which is what the two runs below tell apart.
  ASSERT_TRUE(c.Extract("4", "200", "m.bin") && c.Extract("9", "101", "a101.bin") && c.Extract("9", "200", "a200.bin") &&
              c.Extract("STRTABLE", "1", "s.bin"));
  // Takes the last "connect:" line, the state at the end of the run, without its line end. The
  // output may have several, one for each listing of the menu.
  auto connect = [](const std::string& out) {
    size_t at = out.rfind("connect: ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  // Only a table of another ID: "No accelerator table"; no string table: "No string table".
  pftest::RunResult r = Host("trellis", {"--name", "200", "--open", PluginPath("keyring"), "101", c.dir.host("a101.bin"),
                                         "load", c.dir.host("m.bin"), "select", "2", "items", "edit", "nokey", "edit",
                                         "prompt x"});
  ASSERT_TRUE(r.ok()) << r.out;
  // Table 101 is open but does not carry the menu's ID, so it is as if there were none, and the
  // edits that need a key table or a string table are refused.
  EXPECT_EQ(connect(r.out), "connect: prompt \"No string table\" (disabled), key No accelerator table (disabled)");
  EXPECT_NE(r.out.find("edit nokey: refused\nedit prompt x: refused\n"), std::string::npos) << r.out;
  // Both found: the prompt and key of the command, a typed prompt with an escape, Next Key
  // changing the command's entry ("Set key"), None removing it; separators show N/A.
  r = Host("trellis", {"--name", "200", "--open", PluginPath("phrasebook"), "1", c.dir.host("s.bin"), "--open",
                       PluginPath("keyring"), "200", c.dir.host("a200.bin"), "load", c.dir.host("m.bin"), "select", "2",
                       "items", "edit", "prompt Open\\ta file", "edit", "nextkey Alt+VK_F2", "items", "itemsopen", "2",
                       "edit", "nextkey Esc", "edit", "nokey", "items", "itemsopen", "1", "select", "4", "items"});
  ASSERT_TRUE(r.ok()) << r.out;
  std::vector<std::string> lines;
  // Collects the connect lines in order, one for each "items" of the session. They follow the
  // command "&Open" from no prompt, through the typed one and the captured key, to no key, and end
  // with the separator in row 4.
  for (size_t at = 0; (at = r.out.find("connect: ", at)) != std::string::npos; ++at)
    lines.push_back(r.out.substr(at, r.out.find('\n', at) - at));
  EXPECT_EQ(lines, (std::vector<std::string>{"connect: prompt \"\", key Ctrl+\"O\"",
                                             "connect: prompt \"Open\\ta file\", key Alt+VK_F2",
                                             "connect: prompt \"Open\\ta file\", key none",
                                             "connect: prompt \"N/A\" (disabled), key  (disabled)"}));
  // The step is listed by the accelerator table and not by the menu: the document that changes
  // records it, so it is undone there.
  EXPECT_NE(r.out.find("  100 - Alt+VK_F2 VIRTUAL\nundo: Set key\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  100 - \"Open\\ta file\"\n"), std::string::npos) << r.out;
}

// The user's road through every table editor, kept as a transcript (tests/golden/road.txt;
// PF_UPDATE_GOLDEN=1 rewrites it): a file compiled by llvm-rc, a menu item added, a key captured
// for it, its prompt written, CompanyName changed, two hex digits typed and one undone, all put
// back into the file.
TEST(Plugins, TheRoadThroughTheTableEditors) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  pftest::RunOptions here;
  here.cwd = c.dir.host();
  here.err = pftest::RunOptions::kWithOut;
  // Every step adds its command line and its output here, and the whole is compared once at the
  // end. The steps themselves assert nothing.
  std::string transcript;
  auto step = [&](const std::string& tool, std::vector<std::string> args) {
    std::string shown = "$ " + tool;
    for (const std::string& a : args) {
      // A plug-in is shown by its bare name. Its full path depends on the build folder and would
      // make the transcript differ from machine to machine.
      std::string word = a.size() > 3 && a.ends_with(".so") ? std::filesystem::path(a).stem().string() : a;
      shown += " " + (word.find(' ') != std::string::npos ? "\"" + word + "\"" : word);
    }
    transcript += shown + "\n";
    std::vector<std::string> argv;
    // The file tool is a program of its own; the other names are plug-ins and are run through the
    // test host.
    if (tool == "resfile") {
      argv = {RESFILE_PATH};
    } else {
      argv = {REHOST_PATH, tool};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    pftest::RunResult r = pftest::Run(argv, here);
    // A failed step leaves its exit code in the transcript and the run goes on, so the comparison
    // at the end shows where it went wrong and what followed.
    transcript += r.out + (r.ok() ? "" : "[exit " + std::to_string(r.code) + "]\n");
  };
  // The names are relative because each run starts in the temporary folder. The folder's own path,
  // which changes with every run, thus stays out of the transcript.
  step("resfile", {"list", "t.res"});
  step("resfile", {"extract", "t.res", "4", "200", "m.bin"});
  step("resfile", {"extract", "t.res", "9", "200", "a.bin"});
  step("resfile", {"extract", "t.res", "STRTABLE", "1", "s.bin"});
  // The menu editor with the file's string table and the menu's accelerator table open beside it:
  // a new item, its prompt and a key through the Connect page, and a new key for "&Open...".
  step("trellis", {"--name", "200", "--open", PluginPath("phrasebook"), "1", "s.bin", "--open", PluginPath("keyring"),
                   "200", "a.bin", "load", "m.bin", "select", "2", "cmd", "43002", "edit", "text &Print...\\tCtrl+P",
                   "edit", "id ID_PRINT=106", "props", "edit", "prompt Print the file", "edit", "nextkey Ctrl+P",
                   "select", "2", "edit", "nextkey Ctrl+Shift+VK_F5", "items", "itemsopen", "1", "itemsopen", "2",
                   "save", "m2.bin", "saveopen", "1", "s2.bin", "saveopen", "2", "a2.bin"});
  // Reads from t.res, which is still unchanged: the edited resources lie in files of their own
  // until the replacements at the end.
  step("resfile", {"extract", "t.res", "16", "1", "v.bin"});
  step("stamper", {"--name", "1", "load", "v.bin", "select", "1", "edit", "value CompanyName Tables Co", "items",
                   "save", "v2.bin"});
  step("resfile", {"extract", "t.res", "MYDATA", "300", "h.bin"});
  // "hex A5" records two steps, one for each digit, and the undo takes back the second. What is
  // saved has the upper half changed and the lower half as it was.
  step("nibbler", {"--name", "300", "--type", "MYDATA", "load", "h.bin", "edit", "hex A5", "cmd", "57643", "items",
                   "save", "h2.bin", "script", "-"});
  transcript += "\n";
  // Each replacement works on the t.res the previous one left, so all five changes are in one file
  // when it is listed for the last time.
  step("resfile", {"replace", "t.res", "4", "200", "m2.bin"});
  step("resfile", {"replace", "t.res", "9", "200", "a2.bin"});
  step("resfile", {"replace", "t.res", "STRTABLE", "1", "s2.bin"});
  step("resfile", {"replace", "t.res", "16", "1", "v2.bin"});
  step("resfile", {"replace", "t.res", "MYDATA", "300", "h2.bin"});
  step("resfile", {"list", "t.res"});
  pftest::ExpectGolden(transcript, std::string(TABLES_GOLDEN) + "/road.txt");
}

}  // namespace
