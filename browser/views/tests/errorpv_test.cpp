// The error list view over the application's message list: rows appended incrementally, the
// oldest dropped in the same update, the newest followed only from the end, and a double click
// sending the row's entry to be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apphost.h"
#include "brappobj.h"
#include "errorman.h"
#include "errorpv.h"
#include "pftest.h"
#include "relay.h"

namespace {

// Stands above the view as its source: records the message rows it is asked to show.
class RowRecorder : public cAgent {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnRow(cAgentMessage* m) {
    auto* request = static_cast<cMessageLocationRequestMsg*>(m);
    seen.push_back(std::to_string(request->code) + " " +
                   (request->entry ? static_cast<const char*>(request->entry->text) : "none") + " " +
                   (request->entry ? request->entry->location.GetPath() : "") + ":" +
                   std::to_string(request->entry ? request->entry->location.GetLine() : 0));
    return 1;
  }
  std::vector<std::string> seen;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry RowRecorder::entries[] = {
    {&cMessageLocationRequestMsg::classRecord, static_cast<tAgentHandler>(&RowRecorder::OnRow)}, {nullptr, nullptr}};
const sAgentMessageMap RowRecorder::map = {&cAgent::rootMap, RowRecorder::entries};

sMessageEntry Numbered(int n, const char* file = nullptr, long line = 0) {
  sMessageEntry e;
  e.text = ("message " + std::to_string(n)).c_str();
  e.kind = 2;
  if (file) {
    e.location.SetFile(cFileSpec(cFileSpec::kFile, file));
    e.location.SetLine(line);
  }
  return e;
}

struct ErrorListTest : ::testing::Test {
  void SetUp() override {
    app = new cBrowserAppObject(false);
    messages = static_cast<cMessageManager*>(static_cast<iMessages*>(GetAppInterface(kIidMessages)));
    messages->Release();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ErrorListTestDesk";
    RegisterClassA(&wc);
    desk = CreateWindowExA(0, "ErrorListTestDesk", "desk", WS_POPUP | WS_VISIBLE, 0, 0, 600, 200, nullptr, nullptr,
                           nullptr, nullptr);
    view = new ErrorPV;
    sViewRecord record{};
    ASSERT_EQ(view->Init(desk, &record), 0);
    view->OnFirstConnect();
    MoveWindow(view->GetWindow(), 0, 0, 600, 200, TRUE);
    ShowWindow(view->GetWindow(), SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(desk);
    delete view;
    delete app;
  }
  int Top() const { return static_cast<int>(SendMessageA(view->List(), LB_GETTOPINDEX, 0, 0)); }
  int Selected() const { return static_cast<int>(SendMessageA(view->List(), LB_GETCURSEL, 0, 0)); }
  int Visible() const {
    RECT r{};
    GetClientRect(view->List(), &r);
    return static_cast<int>(r.bottom / SendMessageA(view->List(), LB_GETITEMHEIGHT, 0, 0));
  }
  std::string Row(int i) const {
    char text[512] = {};
    SendMessageA(view->List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
  }
  cBrowserAppObject* app = nullptr;
  cMessageManager* messages = nullptr;
  HWND desk = nullptr;
  ErrorPV* view = nullptr;
};

TEST_F(ErrorListTest, AppendedRowsFollowTheEndAndTheOldestGoInTheSameUpdate) {
  for (int i = 0; i < 5; ++i) messages->AddMessage(Numbered(i), 0);
  EXPECT_EQ(view->RowCount(), 5);
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(Row(4), "Error: message 4");
  // Enough to scroll: the last row stays selected and in view.
  for (int i = 5; i < 2001; ++i) messages->AddMessage(Numbered(i), 0);
  EXPECT_EQ(view->RowCount(), 2000);
  EXPECT_EQ(Row(0), "Error: message 1");  // the oldest went from the top
  EXPECT_EQ(Row(1999), "Error: message 2000");
  EXPECT_EQ(Selected(), 1999);
  ASSERT_GT(Visible(), 1);
  EXPECT_GE(Top() + Visible(), 2000);
  // Scrolled up, new rows leave the scroll position alone (the dropped row moves the rest up).
  SendMessageA(view->List(), LB_SETTOPINDEX, 100, 0);
  messages->AddMessage(Numbered(2001), 0);
  EXPECT_EQ(view->RowCount(), 2000);
  EXPECT_EQ(Row(0), "Error: message 2");
  EXPECT_EQ(Top(), 99);
  EXPECT_EQ(Selected(), 1998);
  EXPECT_EQ(Row(1999), "Error: message 2001");
  // Cleared: no rows.
  messages->Clear();
  EXPECT_EQ(view->RowCount(), 0);
}

TEST_F(ErrorListTest, ADoubleClickSendsTheRowsEntry) {
  pftest::TempDir dir;
  const std::string file = dir.write("a.cpp", std::string(20, '\n'));
  const std::string path = dir.win("a.cpp");
  RowRecorder sources;
  view->AppendSource(&sources, 0);
  messages->AddMessage(Numbered(1, path.c_str(), 12), 0);
  messages->AddMessage(Numbered(2), 0);
  SendMessageA(view->List(), LB_SETCURSEL, 0, 0);
  SendMessageA(GetParent(view->List()), WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(view->List()));
  view->OpenRow(1);  // an entry without a file is sent all the same
  EXPECT_EQ(sources.seen, (std::vector<std::string>{"1 message 1 " + path + ":12", "1 message 2 :0"}));
}

}  // namespace
