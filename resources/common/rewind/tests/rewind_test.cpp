// The undo manager: the level limit, redo clearing, failures, the item texts and lists, and the
// actions' state storage (checked with olefile).
#include <gtest/gtest.h>

#include <appfw/exception.h>

#include <string>
#include <vector>

#include "pftest.h"
#include "rewind/rewind.h"

namespace {

// Drives the undo manager with an action that only replaces a string, so outcomes show in the
// document, the holder's counts and the number of deletions. Each test sets up a Quiet, which
// sends message boxes to g_boxes, zeroes g_deleted and finally restores the level limit. Actions
// are made with new and never deleted here: the holder's side does that, and the destructor counts
// it. An action keeps the old and new text in state streams, or in members when storage is off,
// and the later tests look at the storage behind those streams.
std::vector<std::string> g_boxes;
int g_deleted = 0;

// Answering IDOK lets the code that showed the box go on at once, so no dialog blocks the run.
int CaptureBox(LPCTSTR text, UINT, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}

// The message hook and the level limit are shared by the whole process, so what one test sets
// would reach the next without the restore. Declared ahead of the holder, it is destroyed after
// it, and the hook is still in place while the holder cleans up.
struct Quiet {
  AFX_MESSAGEBOX_PROC old;
  int levels;
  Quiet() : old(AfxSetMessageBoxProc(CaptureBox)), levels(UR_GetUndoLevels()) {
    g_boxes.clear();
    g_deleted = 0;
  }
  ~Quiet() {
    AfxSetMessageBoxProc(old);
    UR_SetUndoLevels(levels);
  }
};

std::string ReadAll(IStream* stream) {
  // Writing leaves the position at the end, so a read without this seek would give an empty text.
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::string out;
  char piece[64];
  // A short read still counts as success, so zero bytes read is what ends the loop: "alpha" takes
  // one read of 5 and one of 0.
  for (ULONG got = 0; SUCCEEDED(stream->Read(piece, sizeof piece, &got)) && got > 0;) out.append(piece, got);
  return out;
}

void WriteAll(IStream* stream, const std::string& text) {
  ULONG n = 0;
  stream->Write(text.data(), static_cast<ULONG>(text.size()), &n);
}

// Sets a document's text; the old and new texts live in the action's Undo and Redo streams.
class SetText : public UR_CAction {
 public:
  // The document is only pointed to, so it must outlive the action; the tests declare it before
  // the holder for that reason.
  SetText(UR_CActionStateHolder* holder, std::string* doc, std::string text, bool useStorage = true)
      : UR_CAction(holder), doc_(doc), text_(std::move(text)), storage_(useStorage) {}
  ~SetText() override { ++g_deleted; }
  void GetDescription(CString& out) override { out = ("Set " + text_).c_str(); }
  BOOL OnDo() override {
    // Both failure switches act before anything is stored or assigned, which is why the document
    // still reads "kept" after a failed Do.
    if (failDo) return FALSE;
    if (throwDo) AfxThrowMemoryException();
    if (storage_) {
      // The streams are used only once this succeeds. Both texts are saved before the document
      // changes: setting "one" over "start" puts "start" in Undo and "one" in Redo.
      if (!OpenStateStorage()) return FALSE;
      WriteAll(m_pUndoStream, *doc_);
      WriteAll(m_pRedoStream, text_);
    } else {
      old_ = *doc_;
    }
    *doc_ = text_;
    return TRUE;
  }
  BOOL OnUndo() override {
    // Thrown before the document is touched, so a failed undo leaves the new text standing.
    if (throwUndo) AfxThrowMemoryException();
    *doc_ = storage_ ? ReadAll(m_pUndoStream) : old_;
    return UR_CAction::OnUndo();
  }
  BOOL OnRedo() override {
    *doc_ = storage_ ? ReadAll(m_pRedoStream) : text_;
    return UR_CAction::OnRedo();
  }
  bool failDo = false, throwDo = false, throwUndo = false;

 private:
  std::string* doc_;
  std::string text_, old_;
  bool storage_;
};

std::vector<std::string> Texts(const CStringList& list) {
  std::vector<std::string> out;
  // GetNext answers the text at pos and moves pos on, which becomes null after the last one.
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) out.push_back(static_cast<LPCTSTR>(list.GetNext(pos)));
  return out;
}

TEST(UndoManager, LevelLimitKeepsTheMostRecentActions) {
  // The limit asked for, the limit in force and the number of actions done; 0 and -4 both end as
  // 1. With {3, 3, 5} the texts run from "0" to "4", two actions are deleted, and the list goes
  // from "Set 4" down to "Set 2".
  struct Case {
    int set, kept, done;
  } cases[] = {{20, 20, 21}, {3, 3, 5}, {0, 1, 2}, {-4, 1, 2}};
  for (const Case& c : cases) {
    // Made anew for each case, so that g_deleted starts at 0 every time.
    Quiet quiet;
    UR_SetUndoLevels(c.set);
    EXPECT_EQ(UR_GetUndoLevels(), c.kept) << c.set;
    std::string doc;
    UR_CActionStateHolder holder;
    for (int i = 0; i < c.done; ++i) ASSERT_TRUE((new SetText(&holder, &doc, std::to_string(i), false))->Do());
    EXPECT_EQ(holder.UndoCount(), c.kept) << c.set;
    EXPECT_EQ(g_deleted, c.done - c.kept) << "the oldest go: " << c.set;
    CStringList list;
    holder.FillUndoList(list);
    EXPECT_EQ(Texts(list).front(), "Set " + std::to_string(c.done - 1)) << "most recent first";
    EXPECT_EQ(Texts(list).back(), "Set " + std::to_string(c.done - c.kept));
  }
}

TEST(UndoManager, UndoRedoAndTheModifiedFlag) {
  Quiet quiet;
  std::string doc = "start";
  BOOL modified = FALSE;
  UR_CActionStateHolder holder(&modified);
  holder.RedoActions(1);
  EXPECT_TRUE(modified) << "redo sets the flag even with nothing to redo";
  modified = FALSE;
  ASSERT_TRUE((new SetText(&holder, &doc, "one"))->Do());
  EXPECT_TRUE(modified);
  modified = FALSE;
  holder.UndoActions(3);  // one action: undone once, then nothing changes
  EXPECT_EQ(doc, "start");
  EXPECT_TRUE(modified);
  EXPECT_FALSE(holder.CanUndo());
  EXPECT_TRUE(holder.CanRedo());
  holder.RedoActions(1);
  EXPECT_EQ(doc, "one");
  ASSERT_TRUE((new SetText(&holder, &doc, "two"))->Do());
  ASSERT_TRUE((new SetText(&holder, &doc, "three"))->Do());
  // Undoes "three", then "two". The redo list therefore starts with "Set two", the next one to be
  // redone.
  holder.UndoActions(2);
  EXPECT_EQ(doc, "one");
  EXPECT_EQ(holder.RedoCount(), 2);
  CStringList redo;
  holder.FillRedoList(redo);
  EXPECT_EQ(Texts(redo), (std::vector<std::string>{"Set two", "Set three"}));
  g_deleted = 0;
  ASSERT_TRUE((new SetText(&holder, &doc, "four"))->Do());
  EXPECT_EQ(holder.RedoCount(), 0) << "a new action clears what could be redone";
  EXPECT_EQ(g_deleted, 2);
  // Takes back "four" without making it redoable, so only "one" is left to undo and nothing to
  // redo.
  holder.RevokeLastAction();
  EXPECT_EQ(doc, "one");
  EXPECT_EQ(holder.RedoCount(), 0);
  EXPECT_EQ(holder.UndoCount(), 1);
  EXPECT_TRUE(g_boxes.empty());
}

TEST(UndoManager, FailuresAreShownAndLoseNothing) {
  Quiet quiet;
  std::string doc = "kept";
  UR_CActionStateHolder holder;
  // Refusing by FALSE and failing by exception must look the same from outside: one box, one
  // deletion, no change.
  for (bool throws : {false, true}) {
    g_boxes.clear();
    g_deleted = 0;
    auto* action = new SetText(&holder, &doc, "lost");
    (throws ? action->throwDo : action->failDo) = true;
    // The action is already deleted when this returns FALSE, so the pointer must not be used
    // afterwards.
    EXPECT_FALSE(action->Do());
    EXPECT_EQ(g_deleted, 1) << "a failed action is deleted";
    ASSERT_EQ(g_boxes.size(), 1u);
    // Searching back from position 0 can match only at the start, so more text may follow the
    // sentence.
    EXPECT_EQ(g_boxes[0].rfind("Failed to save undo information.", 0), 0u) << g_boxes[0];
    EXPECT_EQ(doc, "kept");
    EXPECT_EQ(holder.UndoCount(), 0);
  }
  auto* action = new SetText(&holder, &doc, "new");
  ASSERT_TRUE(action->Do());
  // The pointer is still good here, because the holder keeps an action that succeeded.
  action->throwUndo = true;
  g_boxes.clear();
  holder.UndoActions(1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].rfind("Failed to undo the action.", 0), 0u);
  EXPECT_EQ(holder.UndoCount(), 1) << "a failed undo leaves the action in place";
  // Withdrawing goes through the same undo, which still throws, so the count stays at 1.
  holder.RevokeLastAction();
  EXPECT_EQ(holder.UndoCount(), 1) << "nor is it withdrawn";
  action->throwUndo = false;
  holder.UndoActions(1);
  EXPECT_EQ(doc, "kept");
}

struct ItemUI : CCmdUI {
  std::string text;
  // Neither TRUE nor FALSE, so an update that never calls Enable fails the comparison.
  BOOL enabled = -1;
  void SetText(LPCTSTR t) override { text = t; }
  void Enable(BOOL on) override { enabled = on; }
};

TEST(UndoManager, MenuItemTexts) {
  Quiet quiet;
  std::string doc;
  UR_CActionStateHolder holder;
  struct Case {
    bool undo;
    const char* text;
    BOOL enabled;
  };
  auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      ItemUI ui;
      if (c.undo) holder.OnUpdateUndo(&ui, IDS_UR_UNDOFORMAT);
      else holder.OnUpdateRedo(&ui, IDS_UR_REDOFORMAT);
      EXPECT_EQ(ui.text, c.text);
      EXPECT_EQ(ui.enabled, c.enabled);
    }
  };
  check({{true, "Nothing to Undo", FALSE}, {false, "Nothing to Redo", FALSE}});
  ASSERT_TRUE((new SetText(&holder, &doc, "A"))->Do());
  ASSERT_TRUE((new SetText(&holder, &doc, "B"))->Do());
  // Leaves "A" to undo and "B" to redo, so both items have a description to show.
  holder.UndoActions(1);
  check({{true, "&Undo Set A\tCtrl+Z", TRUE}, {false, "&Redo Set B\tCtrl+A", TRUE}});
}

TEST(UndoManager, StateStorageListedByOlefile) {
  Quiet quiet;
  std::string doc = "0";
  UR_CActionStateHolder first, second;
  ASSERT_NE(first.GetStorage(), nullptr);
  ASSERT_NE(second.GetStorage(), nullptr) << "a second manager shares the root";
  auto* a = new SetText(&first, &doc, "alpha");
  ASSERT_TRUE(a->Do());
  auto* b = new SetText(&first, &doc, "beta");
  ASSERT_TRUE(b->Do());
  CString nameA, nameB;
  a->GetStorageName(nameA);
  b->GetStorageName(nameB);
  char expected[32];
  // An action's storage is named by its address in hexadecimal, with 0x and at least eight digits;
  // the holder's name further down has neither prefix nor padding.
  std::snprintf(expected, sizeof expected, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)));
  EXPECT_EQ(std::string(nameA), expected);
  // The first action had already set the document to "alpha", so that is the old text the second
  // one saved.
  EXPECT_EQ(ReadAll(b->m_pUndoStream), "alpha");
  EXPECT_EQ(ReadAll(b->m_pRedoStream), "beta");

  // The root storage, dumped, as an independent reader lists it.
  std::string py = pftest::PythonWith("olefile");
  // Skipping leaves the test here, so the deletion checks at its end do not run either.
  if (py.empty()) GTEST_SKIP() << "python3-olefile is not installed";
  std::string bytes;
  ASSERT_TRUE(UR_DumpRootStorage(&bytes));
  pftest::TempDir dir;
  const std::string path = dir.write("undo.stg", bytes);
  char holderName[32];
  std::snprintf(holderName, sizeof holderName, "%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&first)));
  char secondName[32];
  std::snprintf(secondName, sizeof secondName, "%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&second)));
  auto run = pftest::Run({py, "-c",
                          "import sys, olefile\n"
                          "ole = olefile.OleFileIO(sys.argv[1])\n"
                          "for e in sorted(ole.listdir(streams=True, storages=True)):\n"
                          "    print('/'.join(e), ole.get_size('/'.join(e)) if ole.get_type('/'.join(e)) == 2 else '-')\n",
                          path});
  ASSERT_TRUE(run.ok()) << run.out;
  const std::string h = holderName;
  // The sizes are text lengths: "0" is 1 and "alpha" 5 for the first action, "alpha" 5 and "beta"
  // 4 for the second.
  std::vector<std::pair<std::string, std::string>> want = {
      {h, "-"}, {secondName, "-"},
      {h + "/" + std::string(nameA), "-"}, {h + "/" + std::string(nameA) + "/Redo", "5"},
      {h + "/" + std::string(nameA) + "/Undo", "1"}, {h + "/" + std::string(nameB), "-"},
      {h + "/" + std::string(nameB) + "/Redo", "4"}, {h + "/" + std::string(nameB) + "/Undo", "5"}};
  // Addresses differ from run to run, so both sides are sorted. The slash sorts before digits and
  // letters, so ordering whole paths agrees with the script's ordering by path parts.
  std::sort(want.begin(), want.end());
  std::string wanted;
  for (auto& [name, size] : want) wanted += name + " " + size + "\n";
  EXPECT_EQ(run.out, wanted);

  // An action that leaves takes its storage with it.
  first.UndoActions(1);
  ASSERT_TRUE((new SetText(&first, &doc, "gamma"))->Do());  // deletes the undone "beta"
  IEnumSTATSTG* list = nullptr;
  ASSERT_EQ(first.GetStorage()->EnumElements(0, nullptr, 0, &list), S_OK);
  std::vector<std::string> names;
  STATSTG stat;
  for (ULONG got = 0; list->Next(1, &stat, &got) == S_OK && got == 1;) {
    std::string name;
    for (const OLECHAR* p = stat.pwcsName; *p != 0; ++p) name.push_back(static_cast<char>(*p));
    names.push_back(name);
    // The enumerator allocates each name and leaves it to the caller to free.
    CoTaskMemFree(stat.pwcsName);
  }
  list->Release();
  // The storages of "alpha" and "gamma" remain.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(nameB)), 0) << "beta's storage is gone";
}

}  // namespace

namespace {

TEST(UndoManager, RootStorageLivesWhileAManagerHasStorage) {
  Quiet quiet;
  std::string bytes;
  {
    UR_CActionStateHolder a;
    {
      UR_CActionStateHolder b;
      // The inner manager asks for storage first and goes away first, so the root must outlast the
      // manager that first needed it.
      ASSERT_NE(b.GetStorage(), nullptr);
      ASSERT_NE(a.GetStorage(), nullptr);
    }
    EXPECT_TRUE(UR_DumpRootStorage(&bytes)) << "the other manager still holds the root";
  }
  EXPECT_FALSE(UR_DumpRootStorage(&bytes)) << "released with the last manager";
  UR_CActionStateHolder again;
  EXPECT_NE(again.GetStorage(), nullptr) << "and made anew for the next";
  EXPECT_TRUE(UR_DumpRootStorage(&bytes));
}

}  // namespace
