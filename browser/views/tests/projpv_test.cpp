// The project view over a real browser document: one row per database file named relative to the
// base directory with its parse picture, the first row selected and reported on a reload, the
// selected files collected, and the current file selected again after a database change.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brappobj.h"
#include "brdocobj.h"
#include "brlist.h"
#include "filespec.h"
#include "pfi/uidriver.h"
#include "projcmds.h"
#include "projpv.h"
#include "srcindex.h"

namespace projpvtest {

namespace dfs = std::filesystem;

std::string WinPath(const dfs::path& host) {
  std::string s = host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return "C:" + s;
}

// The frame side of the view: it answers the subject request with the document and records the
// file rows the view reports.
class Frame : public cAgent {
 public:
  explicit Frame(iUnknown* subject) : subject_(subject) {}
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnSubject(cAgentMessage* msg) {
    auto* request = static_cast<cSubjectRequestMsg*>(msg);
    request->subject = subject_;
    subject_->AddRef();
    return 1;
  }
  int OnFileRow(cAgentMessage* msg) {
    auto* row = static_cast<cFileRowMsg*>(msg);
    cFileSpec spec;
    cStr name;
    if (row->item && row->item->GetFileSpec(&spec)) spec.GetName(name, 2);
    rows.push_back(std::to_string(row->mode) + " " + static_cast<const char*>(name));
    return 1;
  }
  std::vector<std::string> rows;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  iUnknown* subject_;
};
const sAgentMapEntry Frame::entries[] = {
    {&cSubjectRequestMsg::classRecord, static_cast<tAgentHandler>(&Frame::OnSubject)},
    {&cFileRowMsg::classRecord, static_cast<tAgentHandler>(&Frame::OnFileRow)},
    {nullptr, nullptr},
};
const sAgentMessageMap Frame::map = {&cAgent::rootMap, Frame::entries};

struct Collector final : iFileCollector {
  void AddFile(iProjectEntry* item) override {
    cFileSpec spec;
    cStr name;
    if (item->GetFileSpec(&spec)) spec.GetName(name, 2);
    names.push_back(static_cast<const char*>(name));
  }
  std::vector<std::string> names;
};

class ProjectView : public testing::Test {
 protected:
  void SetUp() override {
    temp = dfs::temp_directory_path() / ("quill-projpv-" + std::to_string(GetCurrentProcessId()));
    dfs::remove_all(temp);
    dfs::create_directories(temp / "sub");
    dfs::current_path(temp);
    for (const char* name : {"a.cpp", "sub/b.cpp", "c.h"}) std::ofstream(temp / name) << "int x;\n";
    cFileSpec::SetBaseDirectory(cFilePath(WinPath(temp).c_str()));
    app = new cBrowserAppObject(false);
    doc = new cBrowserDocObject;
    parent = CreateWindowExA(0, "STATIC", "Project", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr, nullptr, nullptr,
                             nullptr);
  }
  void TearDown() override {
    delete view;
    DestroyWindow(parent);
    delete frame;
    delete doc;
    delete app;
    pf::uidriver::Pump();
    std::error_code ignored;
    dfs::current_path(dfs::temp_directory_path(), ignored);
    dfs::remove_all(temp, ignored);
  }
  cBrFileData* Add(const char* name) {
    return doc->SourceIndex()->Dictionary().AddFile(cStr(WinPath(temp / name).c_str()), 0);
  }
  void Open() {
    frame = new Frame(doc->Outer());
    view = new ProjPV;
    view->AddSource(frame, 0);
    ASSERT_EQ(view->CreateNormal(parent), 0);
    MoveWindow(view->GetWindow(), 0, 0, 280, 200, TRUE);
    view->Reload(1);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    const int n = view->RowCount();
    for (int i = 0; i < n; ++i) {
      cStr text;
      view->RowText(i, &text);
      out.push_back(std::string(static_cast<const char*>(text)) + (view->RowBitmapId(i) == 100 ? " parsed" : " not parsed"));
    }
    return out;
  }

  dfs::path temp;
  cBrowserAppObject* app = nullptr;
  cBrowserDocObject* doc = nullptr;
  HWND parent = nullptr;
  Frame* frame = nullptr;
  ProjPV* view = nullptr;
};

TEST_F(ProjectView, ListsTheFilesWithTheirParseStateAndReportsTheFirst) {
  cBrFileData* a = Add("a.cpp");
  Add("sub/b.cpp");
  a->status = kBrFileCurrent;
  Open();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.cpp parsed", "sub\\b.cpp not parsed"}));
  EXPECT_EQ(frame->rows, std::vector<std::string>{"2 a.cpp"});
  // A row past the list has no file.
  cStr past;
  view->RowText(5, &past);
  EXPECT_STREQ(static_cast<const char*>(past), "?invalid row");
  EXPECT_EQ(view->RowBitmapId(5), 101);
  // Choosing a row reports it as chosen.
  frame->rows.clear();
  view->SendRow(1, 1);
  EXPECT_EQ(frame->rows, std::vector<std::string>{"1 sub\\b.cpp"});
}

TEST_F(ProjectView, AnEmptyProjectShowsNoRowsAndReportsNothing) {
  Open();
  EXPECT_EQ(view->RowCount(), 0);
  EXPECT_TRUE(frame->rows.empty());
  // Without a selection nothing is collected, and the query is not answered.
  cCollectFilesMsg query;
  EXPECT_EQ(view->HandleMessage(&query), 0);
  EXPECT_EQ(query.GetAnswer(), nullptr);
  EXPECT_FALSE(ProjectEntriesOffered(frame));
  EXPECT_FALSE(RunProjectEntryCommand(doc->SourceIndex(), kEntryRemove, frame));
}

TEST_F(ProjectView, HandsTheSelectedFilesToACollector) {
  Add("a.cpp");
  Add("sub/b.cpp");
  Add("c.h");
  Open();
  iOutlineOwner* list = view->GetListBox();
  ASSERT_NE(list, nullptr);
  sOutlineRowPos second{1, 0}, third{2, 0};
  list->SelectRow(&second, TRUE, 0);
  list->SelectRow(&third, TRUE, 0);
  cCollectFilesMsg query;
  view->HandleMessage(&query);
  EXPECT_EQ(query.GetAnswer(), view);
  Collector collector;
  cCollectFilesMsg collect;
  collect.collector = &collector;
  EXPECT_EQ(view->HandleMessage(&collect), 1);
  // The rows follow the database's order of names; the first row is selected by the load.
  EXPECT_EQ(collector.names, (std::vector<std::string>{"a.cpp", "c.h", "sub\\b.cpp"}));
}

TEST_F(ProjectView, SelectsTheCurrentFileAgainAfterADatabaseChange) {
  Add("a.cpp");
  Add("sub/b.cpp");
  Open();
  iOutlineOwner* list = view->GetListBox();
  sOutlineRowPos first{0, 0}, second{1, 0};
  list->SelectRow(&second, FALSE, 0);
  list->SetCaretRow(&second);
  ASSERT_FALSE(list->IsRowSelected(&first));
  view->OnChangeBegin(doc->Outer(), 1);
  EXPECT_EQ(view->RowCount(), 0);
  Add("c.h");
  view->OnChangeEnd();
  // "c.h" comes before "sub\b.cpp", which is selected again on its new row.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.cpp not parsed", "c.h not parsed", "sub\\b.cpp not parsed"}));
  sOutlineRowPos third{2, 0};
  EXPECT_TRUE(list->IsRowSelected(&third));
  EXPECT_FALSE(list->IsRowSelected(&second));
  EXPECT_FALSE(list->IsRowSelected(&first));
  EXPECT_EQ(view->GetOutlineWnd()->GetCaretIndex(), 2);
}

// The view hears the document's own change notices: a file joining or leaving the database empties
// the list at once, and the end of the change (the document finishing it) lists the files again
// with the current one still selected; a change that is not finished leaves the list empty.
TEST_F(ProjectView, FollowsTheDocumentsChangeNotices) {
  Add("a.cpp");
  cBrFileData* b = Add("sub/b.cpp");
  doc->SourceIndex()->FinishChange();
  Open();
  iOutlineOwner* list = view->GetListBox();
  sOutlineRowPos second{1, 0};
  list->SelectRow(&second, FALSE, 0);
  list->SetCaretRow(&second);
  frame->rows.clear();

  Add("c.h");
  EXPECT_EQ(view->RowCount(), 0);
  doc->SourceIndex()->FinishChange();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.cpp not parsed", "c.h not parsed", "sub\\b.cpp not parsed"}));
  sOutlineRowPos third{2, 0};
  EXPECT_TRUE(list->IsRowSelected(&third));
  EXPECT_EQ(frame->rows, std::vector<std::string>{"2 a.cpp"});

  doc->SourceIndex()->Dictionary().RemoveFile(b);
  EXPECT_EQ(view->RowCount(), 0);
  doc->SourceIndex()->FinishChange();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.cpp not parsed", "c.h not parsed"}));

  // Finished with nothing changed: nothing is announced and the list stays as it is.
  frame->rows.clear();
  doc->SourceIndex()->FinishChange();
  EXPECT_EQ(view->RowCount(), 2);
  EXPECT_TRUE(frame->rows.empty());
}

}  // namespace projpvtest

namespace projpvtest {

// The project entry commands collect the view's selected files from the command target above it.
TEST_F(ProjectView, TheEntryCommandsWorkOnTheSelectedFilesOnly) {
  Add("a.cpp");
  Add("sub/b.cpp");
  Add("c.h");
  Open();
  iOutlineOwner* list = view->GetListBox();
  sOutlineRowPos second{1, 0}, third{2, 0};
  list->SelectRow(&second, FALSE, 0);
  list->SelectRow(&third, TRUE, 0);
  ASSERT_TRUE(ProjectEntriesOffered(frame));
  EXPECT_TRUE(RunProjectEntryCommand(doc->SourceIndex(), kEntryParse, frame));
  view->Reload(0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.cpp not parsed", "c.h parsed", "sub\\b.cpp parsed"}));
  list->SelectRow(&second, FALSE, 0);
  list->SelectRow(&third, FALSE, 0);
  EXPECT_TRUE(RunProjectEntryCommand(doc->SourceIndex(), kEntryRemove, frame));
  view->Reload(0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.cpp not parsed", "c.h parsed"}));
}

}  // namespace projpvtest
