// The editor state: the record's defaults, each setting reaching its live owner and coming back,
// the record as interface 54 hands it out, the languages, and the panes following the settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "ebkwords.h"
#include "ebundo.h"
#include "edbuffer.h"
#include "edpane.h"
#include "edprint.h"
#include "edstate.h"
#include "optman.h"
#include "pftest.h"

namespace {

// The editor state, the undo limit and the page settings are process-wide, so they are set back on
// both sides of a test: before it, against what earlier tests left, and after it, for whatever
// runs next.
struct EdState : ::testing::Test {
  EdState() {
    EditorState().Reset();
    SetUndoLevels(300);
    edprint::PageSettings() = sPageSettings{};
  }
  ~EdState() override {
    EditorState().Reset();
    SetUndoLevels(300);
    edprint::PageSettings() = sPageSettings{};
  }
};

TEST_F(EdState, AFreshRecordHoldsTheDefaults) {
  // A record built on its own, not one fetched from EditorState(), so the values come from the
  // type's initialisers and no live owner has a part in them.
  const sEditorState s;
  struct {
    const char* field;
    int32_t value, expected;
  } const cases[] = {
      {"undo limit", s.undoLimit, 300},
      {"show data tips", s.showDataTip, 1},
      {"data tip delay", s.dataTipDelay, 1000},
      {"horizontal scroll bar", s.showHScrollBar, 1},
      {"remove trailing spaces", s.removeTrailingSpaces, 1},
      {"insert caret", s.caretInsert, 2},
      {"insert caret blinks", s.caretInsertBlink, 1},
      {"overwrite caret", s.caretOverwrite, 0},
      {"overwrite caret blinks", s.caretOverwriteBlink, 1},
      {"typing replaces selection", s.typingReplacesSelection, 1},
      {"sticky select", s.briefSelect, 0},
      {"cut/copy line", s.cutCopyLine, 0},
      {"virtual cursor", s.virtualCursor, 0},
      {"normal selection while debugging", s.debugNormalSelect, 1},
      {"menu mnemonics", s.menuMnemonics, 1},
      {"global language", s.globalBuffer.language, kEdLanguageNone},
      {"untitled language", s.untitledBuffer.language, kEdLanguageJava},
      {"check delimiters", s.globalBuffer.checkDelimiters, 1},
      {"indent after brace", s.globalBuffer.indentAfterBrace, 1},
      {"align comments", s.globalBuffer.alignComments, 0},
      {"comment column", s.globalBuffer.commentColumn, 41},
      {"auto-indent", s.globalBuffer.autoIndent, 1},
      {"expand tabs", s.globalBuffer.expandTabs, 1},
      {"tab size", s.globalBuffer.tabSize, 4},
      {"right margin", s.globalBuffer.rightMargin, 79},
      {"word wrap", s.globalBuffer.wordWrap, 0},
      {"custom keywords", s.globalBuffer.customKeys, 1},
      {"left margin", s.marginLeft, 0},
      {"right page margin", s.marginRight, 0},
      {"top margin", s.marginTop, 720},
      {"bottom margin", s.marginBottom, 720},
      {"text font kind (the system fixed font)", s.textFont.GetKind(), cFontDesc::kStockFirst},
      {"text font size", s.textFont.GetSize(), 10},
      {"print font kind", s.printFont.GetKind(), cFontDesc::kNamed},
      {"print font size", s.printFont.GetSize(), 8},
  };
  // The table keeps one check per field, and the label tells which row failed, as the bare numbers
  // would not. Text fields do not fit its integer columns and are checked separately below.
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.field;
  cStr face;
  s.printFont.GetFace(face);
  EXPECT_STREQ(static_cast<const char*>(face), "Courier New");
  EXPECT_STREQ(s.header, "[%f %d]");
  EXPECT_STREQ(s.footer, "[Page %p]");
  EXPECT_TRUE(s.helpFiles.empty());
  EXPECT_EQ(s.untitledBuffer.commentColumn, 41);
}

// Each setting with a live owner: set through the record, seen by its owner, read back.
TEST_F(EdState, EachSettingReachesItsOwnerAndComesBack) {
  // A row has three parts: `set` changes a fetched record, `owner` asks the code that acts on the
  // setting, and `back` examines a record fetched afterwards. A setting that is stored but not
  // passed on fails at `owner`.
  struct {
    const char* field;
    std::function<void(sEditorState&)> set;
    std::function<bool()> owner;
    std::function<bool(const sEditorState&)> back;
  } const cases[] = {
      {"undo limit", [](sEditorState& s) { s.undoLimit = 5; }, [] { return GetUndoLevels() == 5; },
       [](const sEditorState& s) { return s.undoLimit == 5; }},
      {"remove trailing spaces", [](sEditorState& s) { s.removeTrailingSpaces = 0; },
       [] { return !cEditBuffer::TrimOnSave(); }, [](const sEditorState& s) { return s.removeTrailingSpaces == 0; }},
      {"insert caret", [](sEditorState& s) { s.caretInsert = 0; }, [] { return EditPaneOptions().caretInsert == 0; },
       [](const sEditorState& s) { return s.caretInsert == 0; }},
      {"overwrite caret", [](sEditorState& s) { s.caretOverwrite = 2; },
       [] { return EditPaneOptions().caretOverwrite == 2; }, [](const sEditorState& s) { return s.caretOverwrite == 2; }},
      {"horizontal scroll bar", [](sEditorState& s) { s.showHScrollBar = 0; },
       [] { return EditPaneOptions().showHScrollBar == 0; }, [](const sEditorState& s) { return s.showHScrollBar == 0; }},
      {"typing replaces selection", [](sEditorState& s) { s.typingReplacesSelection = 0; },
       [] { return EditPaneOptions().typingReplaces == 0; },
       [](const sEditorState& s) { return s.typingReplacesSelection == 0; }},
      {"sticky select", [](sEditorState& s) { s.briefSelect = 1; }, [] { return EditPaneOptions().briefSelect == 1; },
       [](const sEditorState& s) { return s.briefSelect == 1; }},
      {"cut/copy line", [](sEditorState& s) { s.cutCopyLine = 1; }, [] { return EditPaneOptions().cutCopyLine == 1; },
       [](const sEditorState& s) { return s.cutCopyLine == 1; }},
      {"virtual cursor", [](sEditorState& s) { s.virtualCursor = 1; },
       [] { return EditPaneOptions().virtualCursor == 1; }, [](const sEditorState& s) { return s.virtualCursor == 1; }},
      // The main frame and the popup menus read the word from the record interface 54 hands out.
      {"menu mnemonics", [](sEditorState& s) { s.menuMnemonics = 0; },
       [] { return EditorState().Record()->menuMnemonics == 0; },
       [](const sEditorState& s) { return s.menuMnemonics == 0; }},
      {"page header", [](sEditorState& s) { std::strcpy(s.header, "[%p]"); },
       [] { return std::string(edprint::PageSettings().header) == "[%p]"; },
       [](const sEditorState& s) { return std::string(s.header) == "[%p]"; }},
      {"page margins", [](sEditorState& s) { s.marginLeft = 1440, s.marginBottom = 360; },
       [] { return edprint::PageSettings().left == 1440 && edprint::PageSettings().bottom == 360; },
       [](const sEditorState& s) { return s.marginLeft == 1440 && s.marginBottom == 360 && s.marginTop == 720; }},
      {"print font", [](sEditorState& s) { s.printFont.SetSize(12); },
       [] { return edprint::PageSettings().font.GetSize() == 12; },
       [](const sEditorState& s) { return s.printFont.GetSize() == 12; }},
      // Left as it is, the printer font stays unset.
      {"print font untouched", [](sEditorState&) {}, [] { return !edprint::PageSettings().font.IsValid(); },
       [](const sEditorState& s) { return s.printFont.GetSize() == 8; }},
      {"untitled buffers", [](sEditorState& s) { s.untitledBuffer.tabSize = 16; }, [] { return true; },
       [](const sEditorState& s) { return s.untitledBuffer.tabSize == 16 && s.globalBuffer.tabSize == 4; }},
  };
  // Each row starts from the defaults again, so a value set by one row can neither hide nor cause
  // a failure in the next.
  for (const auto& c : cases) {
    EditorState().Reset();
    SetUndoLevels(300);
    edprint::PageSettings() = sPageSettings{};
    sEditorState s;
    // The record is fetched before it is changed because SetState takes a whole record; the fields
    // the row does not touch go back with the values they already had.
    EditorState().GetState(&s);
    c.set(s);
    // A value may be passed on only if it changed: in the "untouched" row the fetched record
    // reports a print font of size 8, yet the page settings must still have no valid font after
    // this call.
    EditorState().SetState(s);
    EXPECT_TRUE(c.owner()) << c.field;
    // A second record is filled, since `s` still holds what the row wrote into it and would prove
    // nothing.
    sEditorState back;
    EditorState().GetState(&back);
    EXPECT_TRUE(c.back(back)) << c.field;
    // Nothing else moved.
    sEditorState fresh;
    // No row changes these three, so they must still equal a fresh record's. The "untitled
    // buffers" row makes the last one useful: its tab size of 16 must not reach the global buffer
    // settings.
    EXPECT_EQ(back.caretInsertBlink, fresh.caretInsertBlink) << c.field;
    EXPECT_EQ(back.dataTipDelay, fresh.dataTipDelay) << c.field;
    EXPECT_EQ(back.globalBuffer, fresh.globalBuffer) << c.field;
  }
}

// The bridge writes the data-tip words through the record; the settings read them from there,
// and a reset brings the record's defaults back in the same place.
TEST_F(EdState, TheRecordHandedOutIsTheState) {
  // This is the live record, not a copy: the two writes below show up in GetState without a call
  // to SetState.
  sEditorStateRecordFull* record = EditorState().Record();
  record->showDataTip = 0;
  record->dataTipDelay = 250;
  sEditorState s;
  EditorState().GetState(&s);
  EXPECT_EQ(s.showDataTip, 0);
  EXPECT_EQ(s.dataTipDelay, 250);
  EditorState().Reset();
  // Code that has kept the pointer must be able to go on using it after a reset. Reset therefore
  // writes the defaults into the same object, which the checks through the old pointer confirm.
  EXPECT_EQ(EditorState().Record(), record);
  EXPECT_EQ(record->showDataTip, 1);
  EXPECT_EQ(record->dataTipDelay, 1000);
  EXPECT_EQ(record->menuMnemonics, 1);
}

// The order is that of the offer, not of the numbers: C++ comes second with 3, and None comes last
// with 0. Code that takes a position in the list for a language number would pick the wrong one.
TEST_F(EdState, LanguagesInOfferOrderNoneLast) {
  const auto languages = EditorState().Languages();
  // Has to stop the test on a mismatch, because the loop below indexes five entries.
  ASSERT_EQ(languages.size(), 5u);
  const std::pair<std::string, int32_t> expected[] = {
      {"Java", 1}, {"C++", 3}, {"MFC", 4}, {"HTML", 2}, {"None", 0}};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(languages[i], expected[i]) << i;
}

// An open pane shows or hides its horizontal scroll bar when the panes are refreshed, and
// repaints for a new text font.
LRESULT CALLBACK StateFrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

// Stands in for the pane's owner and drops the status texts, which this test does not look at.
struct NullView final : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

// The two settings travel differently: the scroll bar is changed in the record and applied by
// RefreshPanes, while SetTextFont reaches the open pane by itself.
TEST_F(EdState, OpenPanesFollowTheScrollBarSettingAndTheFont) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = StateFrameProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "EdStateTestFrame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "EdStateTestFrame", "", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(frame);
  cEditBuffer buffer;
  NullView view;
  {
    // The block ends the pane's life before the frame is destroyed, while the buffer and view
    // declared outside it are still there for the pane to use.
    cEditPane pane(&view, &buffer, frame);
    MoveWindow(pane.Window(), 0, 0, 280, 150, TRUE);
    // Pane and frame must both be visible, because a hidden window gathers no update region and
    // the repaint check below depends on one.
    ShowWindow(pane.Window(), SW_SHOW);
    ShowWindow(frame, SW_SHOW);
    // Reads the window style again at each call, so it reports what the pane did and not what the
    // setting says.
    auto horizontal = [&] { return (GetWindowLongA(pane.Window(), GWL_STYLE) & WS_HSCROLL) != 0; };
    // The fixture's reset has turned the bar on; without this starting point the first step could
    // pass with nothing having happened.
    ASSERT_TRUE(horizontal());
    struct {
      int32_t setting;
      // The repeated 0 checks that refreshing with an unchanged setting leaves the bar hidden and
      // does not switch it back.
      bool shown;
    } const steps[] = {{0, false}, {0, false}, {1, true}};
    for (const auto& step : steps) {
      sEditorState s;
      EditorState().GetState(&s);
      s.showHScrollBar = step.setting;
      EditorState().SetState(s);
      EditorState().RefreshPanes();
      EXPECT_EQ(horizontal(), step.shown) << step.setting;
    }
    RECT none{};
    // Paints whatever is pending, so the region is empty before the font changes. Otherwise an
    // update left over from the scroll bar steps would satisfy the check that follows SetTextFont.
    UpdateWindow(pane.Window());
    EXPECT_FALSE(GetUpdateRect(pane.Window(), &none, FALSE));
    cFontDesc font;
    font.SetKind(3);
    font.SetSize(10);
    EditorState().SetTextFont(font);
    // No RefreshPanes in between: setting the font alone must mark the pane for repainting.
    EXPECT_TRUE(GetUpdateRect(pane.Window(), &none, FALSE));
    sEditorState s;
    EditorState().GetState(&s);
    EXPECT_EQ(s.textFont.GetKind(), 3);
  }
  DestroyWindow(frame);
}

// The stored fields are read from the options file into the record and on to their owners, and
// written back from the record.
TEST_F(EdState, TheStoredFieldsAreReadAndWrittenBack) {
  cNoOuter outer;
  pftest::TempDir dir;
  const std::string ini = dir.win("state.ini");
  // The values differ from the defaults, so a key that was not read is noticed. Some keys are left
  // out on purpose of the comparison below: the global RightMargin and the untitled TabSize.
  dir.write("state.ini",
            "[General Options]\r\nShowDataTip=0\r\nDataTipDelay=250\r\n"
            "[Text Editor]\r\nUndoMax=7\r\nShowHScrollBar=0\r\nRemTrailSpaces=0\r\nCaretInsert=1\r\n"
            "CaretInsertBlink=0\r\nCaretOverwrite=2\r\nCaretOverBlink=0\r\nDebugNormalSelect=0\r\n"
            "BufferIndentOnBrace=1\r\nHelpFiles=a.hlp b.hlp\r\n"
            "[GlobalBuffer]\r\nTabSize=8\r\nExpandTabs=0\r\nCommentColumn=33\r\nLanguage=3\r\n"
            "[UntitledBuffer]\r\nRightMargin=72\r\nWordWrap=1\r\nLanguage=2\r\n");
  {
    cSysOptMan options(&outer, ini.c_str());
    // The order is fixed: registering tells the options manager which fields to fill, Load fills
    // them from the file, and OptionsRead passes them on to the buffers and panes.
    EditorState().RegisterOptions(&options);
    options.Load(0, nullptr);
    EditorState().OptionsRead();
    sEditorState s;
    EditorState().GetState(&s);
    // Some rows read the fetched record and others, marked "at the buffers" or "at the panes", ask
    // the owner, so both stages are covered. Keys missing from the file keep their defaults, 79
    // for the right margin and 4 for the tab size.
    struct {
      const char* field;
      int32_t value, expected;
    } const read[] = {
        {"ShowDataTip", s.showDataTip, 0},
        {"DataTipDelay", s.dataTipDelay, 250},
        {"UndoMax", s.undoLimit, 7},
        {"UndoMax at the buffers", static_cast<int32_t>(GetUndoLevels()), 7},
        {"ShowHScrollBar at the panes", EditPaneOptions().showHScrollBar, 0},
        {"RemTrailSpaces at the buffers", cEditBuffer::TrimOnSave() ? 1 : 0, 0},
        {"CaretInsert at the panes", EditPaneOptions().caretInsert, 1},
        {"CaretInsertBlink", s.caretInsertBlink, 0},
        {"CaretOverwrite at the panes", EditPaneOptions().caretOverwrite, 2},
        {"CaretOverBlink", s.caretOverwriteBlink, 0},
        {"DebugNormalSelect", s.debugNormalSelect, 0},
        {"BufferIndentOnBrace", s.indentOnBrace, 1},
        {"global TabSize", s.globalBuffer.tabSize, 8},
        {"global ExpandTabs", s.globalBuffer.expandTabs, 0},
        {"global CommentColumn", s.globalBuffer.commentColumn, 33},
        {"global Language", s.globalBuffer.language, 3},
        {"global RightMargin (not in the file)", s.globalBuffer.rightMargin, 79},
        {"untitled RightMargin", s.untitledBuffer.rightMargin, 72},
        {"untitled WordWrap", s.untitledBuffer.wordWrap, 1},
        {"untitled Language", s.untitledBuffer.language, 2},
        {"untitled TabSize (not in the file)", s.untitledBuffer.tabSize, 4},
    };
    for (const auto& c : read) EXPECT_EQ(c.value, c.expected) << c.field;
    EXPECT_EQ(s.helpFiles, "a.hlp b.hlp");

    // From here on the way back is tested. A few fields change again while others, such as
    // CaretOverwrite and CommentColumn, keep the values just loaded; both kinds must be in the
    // file after Save.
    s.undoLimit = 12;
    s.caretInsert = 0;
    s.untitledBuffer.tabSize = 3;
    s.helpFiles = "c.hlp";
    EditorState().SetState(s);
    cFontDesc font;
    font.SetKind(2);
    font.SetSize(10);
    // The text font is set through its own call, after SetState, and before Save so that it is
    // written too.
    EditorState().SetTextFont(font);
    options.Save(nullptr);
  }
  // The default "-" tells a missing key from one that is present with an empty value. Results
  // longer than 255 characters would be cut.
  auto value = [&](const char* section, const char* key) {
    char text[256];
    GetPrivateProfileStringA(section, key, "-", text, sizeof text, ini.c_str());
    return std::string(text);
  };
  struct {
    const char* section;
    const char* key;
    const char* expected;
  } const written[] = {
      {"Text Editor", "UndoMax", "12"},          {"Text Editor", "CaretInsert", "0"},
      {"Text Editor", "HelpFiles", "c.hlp"},     {"Text Editor", "CaretOverwrite", "2"},
      {"UntitledBuffer", "TabSize", "3"},        {"UntitledBuffer", "Language", "2"},
      {"GlobalBuffer", "CommentColumn", "33"},   {"General Options", "DataTipDelay", "250"},
  };
  for (const auto& c : written) EXPECT_EQ(value(c.section, c.key), c.expected) << c.section << " " << c.key;
  // The file written at the start has no such key, so finding it shows that Save added the font.
  // The form in which it is stored is left open.
  EXPECT_NE(value("Text Editor", "TextEdFont"), "-");
}

// The custom keywords: read into the display's set from the options file, written back.
TEST_F(EdState, TheCustomKeywordsAreReadIntoTheDisplaySetAndWrittenBack) {
  cNoOuter outer;
  pftest::TempDir dir;
  const std::string ini = dir.win("state.ini");
  // The list mixes a comma, a semicolon and blanks as separators and names Foo twice.
  dir.write("state.ini", "[Text Editor]\r\nCustomKeywords=Foo, bar_1; Foo\r\n");
  {
    cSysOptMan options(&outer, ini.c_str());
    EditorState().RegisterOptions(&options);
    options.Load(0, nullptr);
    EditorState().OptionsRead();
    // The text is kept exactly as written, repeated word included, while the display's set below
    // holds two words: Foo and bar_1.
    EXPECT_EQ(EditorState().GetKeywords(), "Foo, bar_1; Foo");
    EXPECT_EQ(CustomKeywords().Size(), 2u);
    // Contains takes the length along with the text, and it must match the word: 5 for "bar_1".
    EXPECT_TRUE(CustomKeywords().Contains("bar_1", 5));
    EditorState().SetKeywords("baz");
    // SetKeywords replaces the set instead of adding to it, so the words from the file are gone at
    // once, before anything is saved.
    EXPECT_FALSE(CustomKeywords().Contains("Foo", 3));
    options.Save(nullptr);
  }
  char text[64];
  // Read after the block has closed the options manager, so the text comes from the file itself.
  GetPrivateProfileStringA("Text Editor", "CustomKeywords", "-", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "baz");
}

}  // namespace
