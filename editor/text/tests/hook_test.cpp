// The buffers' window hook: the titles the panes give their views (the buffer's name, "Source"
// for a buffer without one, ": N" while several panes show it, the status message cleared), the
// status fields after read-only, modified and locked changes, the read-only state refreshed from
// the disk, the hook's pane count, the panes attached again to newly loaded contents, the refresh
// after trimming, and a buffer destroyed while panes still show it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbgutil.h"
#include "edbuffer.h"
#include "edpane.h"
#include "linesrv.h"
#include "pfi/uidriver.h"
#include "textfixture.h"

namespace hooktest {

namespace ui = pf::uidriver;
namespace dfs = std::filesystem;

struct View final : iEditPaneView {
  void SetStatusField(int index, const std::string& text) override {
    if (index >= 0 && index < 6) fields[index] = text;
  }
  void SetStatusText(const std::string& text) override { message = text; }
  void SetPaneTitle(const std::string& text) override { title = text; }
  std::string fields[6], message, title;
};

std::vector<std::string> g_log;
void Log(const char* text, const char* file, long) { g_log.push_back(std::string(file ? file : "") + ": " + (text ? text : "")); }

class HookTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = dfs::temp_directory_path() / ("quill-hook-" + std::to_string(GetCurrentProcessId()));
    dfs::remove_all(dir);
    dfs::create_directories(dir);
  }
  void TearDown() override {
    panes.clear();
    ui::Pump();
    std::error_code ignored;
    dfs::permissions(dir / "ro.txt", dfs::perms::owner_all, ignored);
    dfs::remove_all(dir, ignored);
  }
  std::string File(const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    std::string s = (dir / name).string();
    for (char& c : s)
      if (c == '/') c = '\\';
    return "C:" + s;
  }
  cEditPane* Show(cEditBuffer* buffer) {
    views.push_back(std::make_unique<View>());
    panes.push_back(std::make_unique<cEditPane>(views.back().get(), buffer, frame.hwnd));
    return panes.back().get();
  }
  texttest::RecordingPrompts prompts;
  texttest::TestFrame frame{"HookTestFrame"};
  dfs::path dir;
  std::vector<std::unique_ptr<View>> views;
  std::vector<std::unique_ptr<cEditPane>> panes;
};

TEST_F(HookTest, TitlesNameTheBufferNumberSeveralPanesAndFollowANewName) {
  cEditBuffer* file = linesrv::OpenBuffer(File("prog.cpp", "int x;\r\n"));
  ASSERT_NE(file, nullptr);
  cEditPane* one = Show(file);
  EXPECT_EQ(views[0]->title, file->Path()) << "one pane: no number";
  EXPECT_EQ(file->HookedPanes(), 1);
  one->ShowStatusMessage("a message");
  Show(file);
  Show(file);
  EXPECT_EQ(file->HookedPanes(), 3);
  EXPECT_EQ(views[0]->title, file->Path() + ": 1");
  EXPECT_EQ(views[1]->title, file->Path() + ": 2");
  EXPECT_EQ(views[2]->title, file->Path() + ": 3");
  EXPECT_EQ(views[0]->message, "") << "a new title clears the status message";
  // The buffer takes another name (Save As): every view's caption follows.
  const std::string renamed = File("renamed.cpp", "");
  ASSERT_TRUE(linesrv::RenameBuffer(file, renamed));
  EXPECT_EQ(views[1]->title, file->Path() + ": 2");
  EXPECT_NE(views[1]->title.find("renamed.cpp"), std::string::npos);
  panes.pop_back();
  EXPECT_EQ(file->HookedPanes(), 2);
  cEditPane::UpdatePaneTitles(file);
  EXPECT_EQ(views[1]->title, file->Path() + ": 2");
  panes.clear();
  EXPECT_EQ(file->HookedPanes(), 0);
  linesrv::ReleaseBuffer(file);

  // A buffer without a name is "Source"; an untitled one its untitled name.
  cEditBuffer unnamed;
  Show(&unnamed);
  EXPECT_EQ(views.back()->title, "Source");
  unnamed.SetUntitledNumber(4);
  EXPECT_EQ(views.back()->title, "Untitled-4");
  panes.clear();
}

TEST_F(HookTest, FlagChangesUpdateTheStatusFieldsOfEveryPane) {
  cEditBuffer* b = linesrv::OpenBuffer(File("s.cpp", "a\r\n"));
  ASSERT_NE(b, nullptr);
  Show(b);
  Show(b);
  b->SetFlag(kBufModified, true);
  EXPECT_EQ(views[0]->fields[0], "Mod");
  EXPECT_EQ(views[1]->fields[0], "Mod");
  b->SetFlag(kBufReadOnly, true);
  EXPECT_EQ(views[1]->fields[3], "Rd");
  b->SetFlag(kBufLocked, true);
  EXPECT_EQ(views[0]->fields[3], "Lck");
  b->SetFlag(kBufLocked, false);
  b->SetFlag(kBufReadOnly, false);
  b->SetFlag(kBufModified, false);
  EXPECT_EQ(views[0]->fields[0], "");
  EXPECT_EQ(views[1]->fields[3], "");
  // Notices the hook does not take change nothing.
  views[0]->title = "kept";
  for (int code : {9, 10, 11, 14}) b->Notify(code);
  EXPECT_EQ(views[0]->title, "kept");
  panes.clear();
  linesrv::ReleaseBuffer(b);
}

TEST_F(HookTest, AFileMadeWritableOnDiskLosesItsReadOnlyStateUnlessSetByHand) {
  const std::string path = File("ro.txt", "text\r\n");
  dfs::permissions(dir / "ro.txt", dfs::perms::owner_read);
  cEditBuffer* b = linesrv::OpenBuffer(path);
  ASSERT_NE(b, nullptr);
  cEditPane* pane = Show(b);
  ASSERT_TRUE(b->Has(kBufReadOnly));
  pane->RefreshReadOnly();
  EXPECT_TRUE(b->Has(kBufReadOnly)) << "still read-only on disk";
  dfs::permissions(dir / "ro.txt", dfs::perms::owner_read | dfs::perms::owner_write);
  b->SetFlag(kBufReadOnlySetByHand, true);
  pane->RefreshReadOnly();
  EXPECT_TRUE(b->Has(kBufReadOnly)) << "chosen by hand";
  b->SetFlag(kBufReadOnlySetByHand, false);
  pane->RefreshReadOnly();
  EXPECT_FALSE(b->Has(kBufReadOnly));
  EXPECT_EQ(views[0]->fields[3], "");
  panes.clear();
  linesrv::ReleaseBuffer(b);
}

TEST_F(HookTest, NewContentsAttachThePanesAgainAndTrimmingKeepsCursorsInside) {
  const std::string path = File("l.txt", "one\r\ntwo   \r\nthree\r\n");
  cEditBuffer* b = linesrv::OpenBuffer(path);
  ASSERT_NE(b, nullptr);
  cEditPane* pane = Show(b);
  Show(b);
  pane->MoveCursorTo(1, 6);
  EXPECT_EQ(pane->State().cursorCol, 6);
  // Trailing blanks go: the cursor stays inside the line.
  EXPECT_EQ(b->TrimAllLines(2), 3u);
  EXPECT_EQ(pane->State().cursorCol, 3);
  // Loading the file anew (not a reload) gives a new line list: the count starts again and each
  // pane attaches once more, at the start of the text.
  ASSERT_TRUE(b->LoadFromFile(path, 0));
  EXPECT_EQ(b->HookedPanes(), 2);
  EXPECT_EQ(pane->State().cursorLine, 0u);
  // A reload keeps the panes attached and their places.
  pane->MoveCursorTo(2, 2);
  ASSERT_TRUE(b->Reload());
  EXPECT_EQ(b->HookedPanes(), 2);
  EXPECT_EQ(pane->State().cursorLine, 2u);
  panes.clear();
  linesrv::ReleaseBuffer(b);
}

TEST_F(HookTest, ABufferDestroyedUnderItsPanesIsReportedAndOrphansThem) {
  auto* b = new cEditBuffer;
  cEditPane* pane = Show(b);
  g_log.clear();
  LogHook old = SetLogHook(Log);
  delete b;
  SetLogHook(old);
  EXPECT_TRUE(pane->Orphaned());
  EXPECT_EQ(pane->Buffer(), nullptr);
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0].rfind("ebwinh: ", 0), 0u) << g_log[0];
  EXPECT_EQ(g_log[1], "ebwinh: A buffer hooked to a window was destroyed");
  panes.clear();
}

}  // namespace hooktest
