// F1 in an edit pane: the pane registers its window with the help services, and its handler hands
// the identifier at the cursor (or at a block's anchor before it) to the keyword help.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "apphost.h"
#include "edbuffer.h"
#include "ededit.h"
#include "edpane.h"
#include "quillids.h"
#include "textfixture.h"

namespace {

struct HelpView final : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

// The help services as the application hands them out (interface 50), recording what the pane
// asks of them.
struct RecordingHelp final : iHelpServices {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  const char* GetHelpFile() override { return ""; }
  void SetEditorText(const char*) override {}
  BOOL FilterMessage(MSG*, BOOL) override { return FALSE; }
  int32_t RegisterWindow(HWND w, int32_t context, uint32_t, iUnknown* h) override {
    window = w;
    contextGiven = context;
    handler = h;
    if (h) h->AddRef();
    return kQuillOk;
  }
  int32_t UnregisterWindow(HWND w) override {
    unregistered.push_back(w);
    if (w == window && handler) {
      handler->Release();
      handler = nullptr;
    }
    return kQuillOk;
  }
  int32_t KeywordHelp(const char* keyword) override {
    keywords.emplace_back(keyword ? keyword : "");
    return 1;
  }
  HWND window = nullptr;
  int32_t contextGiven = 0;
  iUnknown* handler = nullptr;
  std::vector<HWND> unregistered;
  std::vector<std::string> keywords;
};

struct HelpApp final : iUnknown {
  HelpApp() { SetAppObject(this); }
  ~HelpApp() { SetAppObject(nullptr); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidHelpServices ? static_cast<iUnknown*>(&help) : nullptr;
    return *out ? kQuillOk : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  RecordingHelp help;
};

TEST(EditPaneHelp, F1HandsTheIdentifierAtTheCursorOrAtAnAnchorBeforeItToTheKeywordHelp) {
  HelpApp app;
  texttest::TestFrame frame{"PaneHelpTestFrame"};
  HelpView view;
  cEditBuffer buffer;
  texttest::FillLines(buffer, {"  WIDGET gadget(x);", "", "other_one + 2", "  ;  {}"});
  HWND window = nullptr;
  {
    cEditPane pane(&view, &buffer, frame.hwnd);
    window = pane.Window();
    ASSERT_TRUE(window);
    ASSERT_EQ(app.help.window, window);
    EXPECT_EQ(app.help.contextGiven, -1);
    ASSERT_TRUE(app.help.handler);

    // What the help services ask for: the handler, by id 51 or 1, with a reference each.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(app.help.handler->QueryInterface(2, &out), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(app.help.handler->QueryInterface(1, &out), kQuillOk);
    static_cast<iUnknown*>(out)->Release();
    ASSERT_EQ(app.help.handler->QueryInterface(51, &out), kQuillOk);
    auto* handler = static_cast<iHelpHandler*>(out);
    MSG f1{window, WM_KEYDOWN, VK_F1, 0, 0, {}};
    int32_t context = -1;

    struct {
      uint32_t line;
      uint16_t col;
      int32_t answer;
      const char* keyword;  // null: none asked
    } const cursors[] = {
        {0, 2, 3, "WIDGET"}, {0, 5, 3, "WIDGET"},  // on it
        {0, 0, 3, "WIDGET"}, {0, 8, 3, "gadget"},  // on blanks: the next one on the line
        {2, 6, 3, "other_one"},
        {1, 0, 2, nullptr},  // an empty line
        {3, 2, 2, nullptr},  // a line without one
    };
    for (const auto& c : cursors) {
      SCOPED_TRACE(testing::Message() << c.line << ":" << c.col);
      app.help.keywords.clear();
      pane.MoveCursorTo(c.line, c.col);
      EXPECT_EQ(handler->OnHelpKey(&f1, window, &context), c.answer);
      EXPECT_EQ(app.help.keywords, c.keyword ? std::vector<std::string>{c.keyword} : std::vector<std::string>{});
    }

    // A block: its anchor counts when it lies before the cursor, else the cursor does.
    struct {
      uint32_t anchorLine;
      int32_t anchorCol;
      uint32_t cursorLine;
      int32_t cursorCol;
      const char* keyword;
    } const blocks[] = {
        {0, 3, 2, 1, "WIDGET"},   // anchor on an earlier line
        {0, 9, 0, 13, "gadget"},  // earlier on the same line
        {2, 2, 0, 4, "WIDGET"},   // anchor after the cursor: the cursor's word
    };
    for (const auto& b : blocks) {
      SCOPED_TRACE(testing::Message() << b.anchorLine << ":" << b.anchorCol);
      app.help.keywords.clear();
      pane.MarkBlock(kSelectNormal, b.anchorLine, b.anchorCol, b.cursorLine, b.cursorCol);
      ASSERT_TRUE(pane.BlockMarked());
      EXPECT_EQ(handler->OnHelpKey(&f1, window, &context), 3);
      EXPECT_EQ(app.help.keywords, std::vector<std::string>{b.keyword});
    }
    // A click in help mode is left to the help services.
    EXPECT_EQ(handler->OnHelpClick(&f1, window, &context), 0);
    handler->Release();
  }
  // The pane's window went: its registration went with it.
  EXPECT_EQ(app.help.unregistered, std::vector<HWND>{window});
  EXPECT_EQ(app.help.handler, nullptr);
}

TEST(EditPaneHelp, AWindowDestroyedBeforeItsPaneIsUnregisteredOnceAndWithoutServicesNothingIsRegistered) {
  HelpView view;
  cEditBuffer buffer;
  texttest::FillLines(buffer, {"alpha"});
  {
    HelpApp app;
    texttest::TestFrame frame{"PaneHelpTestFrame2"};
    cEditPane pane(&view, &buffer, frame.hwnd);
    HWND window = pane.Window();
    DestroyWindow(window);
    EXPECT_EQ(app.help.unregistered, std::vector<HWND>{window});
    EXPECT_EQ(app.help.handler, nullptr);
  }
  // No application: the pane works without help.
  texttest::TestFrame frame{"PaneHelpTestFrame3"};
  cEditPane pane(&view, &buffer, frame.hwnd);
  EXPECT_TRUE(pane.Window());
}

}  // namespace
