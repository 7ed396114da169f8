// The default key file the build writes and installs: read back through the key file reader with
// the editor's verb tables, every binding stays (none is of another category than its set), the
// standard keys reach the verbs a user expects of them, and every bound verb has a handler in the
// editor's verb handler tables, so no bound key is swallowed without doing anything.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "defkeys.h"
#include "edappcom.h"
#include "edvwcmds.h"
#include "keymgr.h"
#include "pf/module.h"
#include "verbexec.h"
#include "verbtset.h"

namespace {

std::string ReadBuilt() {
  std::ifstream in(QUILL_DEFAULT_KEYS, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct DefaultKeys : ::testing::Test {
  DefaultKeys()
      : app(201, pf::ThisModule(), kNone), text(204, pf::ThisModule(), EditorTextVerbHandlers()),
        view(205, pf::ThisModule(), EditViewVerbHandlers()), buffers(206, pf::ThisModule(), BufferVerbHandlers()) {
    for (cVerbSet* s : {&app, &text, &view, &buffers}) executor.RegisterVerbSet(s);
  }
  static constexpr sVerbHandler kNone[] = {{0, nullptr, nullptr}};
  cVerbSet app, text, view, buffers;
  cVerbExecutor executor;
  cKeyBindingManager keys;
};

TEST_F(DefaultKeys, TheBuiltFileReadsBackWholeAndIsWhatTheTableMakes) {
  const std::string built = ReadBuilt();
  ASSERT_FALSE(built.empty()) << "no file at " << QUILL_DEFAULT_KEYS;
  ASSERT_TRUE(keys.ReadKeyText(built));
  // Nothing was dropped: written again, the sets give the same file.
  EXPECT_EQ(keys.WriteKeyText(), built);
  cKeyBindingManager fresh;
  std::string error;
  ASSERT_TRUE(BindStandardKeys(fresh, &error)) << error;
  EXPECT_EQ(fresh.WriteKeyText(), built) << "the installed file is the table's";
  // The flags keep their start values; the global set stays empty (the main program's own keys
  // are its accelerators), the text windows' keys are the "Text" set.
  EXPECT_EQ(keys.Flags().briefSelect, 1);
  EXPECT_EQ(keys.Flags().typingReplacesSelection, 0);
  EXPECT_TRUE(keys.GlobalSet()->Bindings().empty());
  ASSERT_NE(keys.KeySet("Text", false), nullptr);
  EXPECT_EQ(keys.KeySets().size(), 1u);
}

TEST_F(DefaultKeys, TheStandardKeysReachTheirVerbs) {
  ASSERT_TRUE(keys.ReadKeyText(ReadBuilt()));
  cStateKeySet* set = keys.KeySet("Text", false);
  ASSERT_NE(set, nullptr);
  const struct {
    tKeyCode key;
    uint16_t verb;
  } cases[] = {
      {VK_RETURN, 2041},                        // Enter
      {VK_BACK, 2007},                          // Backspace
      {VK_DELETE, 2022},                        // Delete
      {VK_TAB, 2120},                           // IndentOrTab
      {VK_TAB | kKeyShift, 2121},               // UnindentOrBackTab
      {VK_INSERT, 2083},                        // ToggleInsert
      {VK_LEFT, 2016},       {VK_RIGHT, 2017},  {VK_UP, 2018}, {VK_DOWN, 2015},
      {VK_LEFT | kKeyShift, 2062},              // SelectCharLeft
      {VK_DOWN | kKeyShift, 2066},              // SelectLineDown
      {VK_LEFT | kKeyCtrl, 2092},               // WordLeft
      {VK_RIGHT | kKeyCtrl, 2093},              // WordRight
      {VK_RIGHT | kKeyCtrl | kKeyShift, 2075},  // SelectWordRight
      {VK_UP | kKeyCtrl, 2090},                 // WindowDown
      {VK_DOWN | kKeyCtrl, 2091},               // WindowUp
      {VK_HOME, 2009},       {VK_END, 2039},
      {VK_HOME | kKeyCtrl, 2008},               // BeginningOfBuffer
      {VK_END | kKeyCtrl | kKeyShift, 2071},    // SelectToEnd
      {VK_PRIOR, 2058},      {VK_NEXT | kKeyShift, 2067},
      {VK_PRIOR | kKeyCtrl, 2085},              // TopOfWindow
      {'C' | kKeyCtrl, 2012},  {VK_INSERT | kKeyCtrl, 2012},  // Copy
      {'X' | kKeyCtrl, 2019},  {VK_DELETE | kKeyShift, 2019},  // Cut
      {'V' | kKeyCtrl, 2060},  {VK_INSERT | kKeyShift, 2060},  // Paste
      {'Z' | kKeyCtrl, 2086},  {VK_BACK | kKeyAlt, 2086},      // Undo
      {'A' | kKeyCtrl, 2061},                   // SelectAll
      {'S' | kKeyCtrl, 1231},                   // Save
      {'F' | kKeyCtrl, 1234},                   // Find
      {VK_F3, 2042},                            // FindAgain
      {VK_F3 | kKeyShift, 2133},                // FindPrev
      {'H' | kKeyCtrl, 1237},                   // Replace
      {'G' | kKeyCtrl, 1235},                   // GotoLine
      {VK_F9, 2127},                            // DebugToggleBreakpoint
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    uint16_t verb = 0;
    std::string macro;
    ASSERT_TRUE(set->LookupSequence({c.key}, &verb, &macro));
    EXPECT_EQ(verb, c.verb);
  }
}

TEST_F(DefaultKeys, EveryBoundVerbHasAHandler) {
  ASSERT_TRUE(keys.ReadKeyText(ReadBuilt()));
  std::set<uint16_t> handled;
  for (const sVerbHandler* table : {EditorTextVerbHandlers(), EditViewVerbHandlers()})
    for (const sVerbHandler* r = table; r->verbId; ++r)
      if (r->execute) handled.insert(r->verbId);
  for (const sKeyBinding& b : keys.KeySet("Text", false)->Bindings())
    EXPECT_TRUE(handled.count(b.verbId)) << "verb " << b.verbId << " is bound but has no handler";
}

}  // namespace
