// The "Edit" control through its messages and the test driver's input.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pfi/journal.h"
#include "pfi/paint.h"
#include "pfi/uidriver.h"
#include "pfi/window.h"
#include "pftest.h"

namespace ui = pf::uidriver;

namespace {

// Exercises the Edit control from outside, through window messages and through simulated keys and
// mouse input. The fixture makes a parent window whose procedure records the notifications and
// colour requests it gets in globals; each test puts edits in it, acts on them, and reads back
// text, selection, scroll position, notes or pixels. Simulated input is pumped before its result
// is checked, while a sent message has done its work when it returns. Since the globals are
// shared, SetUp empties them and tests clear them again before a step whose notes they count. The
// dialog test uses its own window, built from a template in memory, and its own pump.
struct Note {
  HWND from;
  int id;
  int code;
};
// Notes from all child edits in order of arrival; Codes picks out those of one sender.
std::vector<Note> g_notes;
// The colour messages themselves, so a test can tell whether an edit last painted as an editable
// field or as a static.
std::vector<UINT> g_ctlColors;
// When set, the parent answers colour requests with this brush. The test that creates it also
// deletes it.
HBRUSH g_ctlBrush = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      // lParam holds the control's handle and is zero for menu and accelerator commands, which are
      // not recorded. The low word of wParam is the control id, the high word the notification
      // code.
      if (lp) g_notes.push_back(Note{reinterpret_cast<HWND>(lp), LOWORD(wp), HIWORD(wp)});
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      g_ctlColors.push_back(m);
      // Without a brush of its own the parent falls through to DefWindowProc, which supplies the
      // default colours.
      if (g_ctlBrush) return reinterpret_cast<LRESULT>(g_ctlBrush);
      break;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// The two bracketed strings keep a clipboard that did not open and one without text apart from one
// holding an empty string.
std::string ClipText() {
  if (!OpenClipboard(nullptr)) return "<not open>";
  std::string s = "<none>";
  // The handle stays the clipboard's property: it is locked, copied and unlocked, but not freed,
  // and all that before the clipboard closes.
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    s = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return s;
}

void SetClip(const std::string& s) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard takes movable memory, and CF_TEXT ends at a zero byte, hence the extra
  // character.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  // From here the system owns the block, so it is not freed.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static runs the registration once per process; registering the same class name for a
    // second test would fail.
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = "EditTestParent";
      // A system colour can stand for a background brush when given as its index plus one.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    parent_ = CreateWindowExA(0, "EditTestParent", "Edits", WS_POPUP | WS_VISIBLE, 20, 20, 420, 320, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent_);
    SetActiveWindow(parent_);
    // In a fixed-width font the tests can size edits and predict positions as multiples of cw_.
    font_ = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    HDC dc = GetDC(parent_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The old font goes back into the device context before it is released.
    SelectObject(dc, old);
    ReleaseDC(parent_, dc);
    cw_ = tm.tmAveCharWidth;
    lh_ = tm.tmHeight;
    // Pump before clearing, or messages left from creating the parent would count towards the
    // test.
    ui::Pump();
    g_notes.clear();
    g_ctlColors.clear();
    g_ctlBrush = nullptr;
  }
  void TearDown() override {
    // Destroying the parent destroys its child edits too, so tests may leave theirs standing.
    DestroyWindow(parent_);
    ui::Pump();
    // Repeated here because a failed assertion can leave a test before it resets the brush.
    g_ctlBrush = nullptr;
  }

  // For a child window the menu argument carries the control id, which comes back in WM_COMMAND.
  // The font is set after creation, so sizes given in cw_ and lh_ match the characters shown.
  HWND Make(DWORD style, const char* text = "", int w = 200, int h = 24, int x = 10, int y = 10, int id = 100) {
    HWND e = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    // An ASSERT would not compile here, since it returns without a value.
    EXPECT_TRUE(e);
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    ui::Pump();
    return e;
  }
  // Clears the notes after the pump, so that the EN_SETFOCUS it causes is not counted by the test.
  void Focus(HWND e) {
    SetFocus(e);
    ui::Pump();
    g_notes.clear();
  }
  static std::string Text(HWND e) {
    int n = GetWindowTextLengthA(e);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    // The count passed includes the terminating zero, so the string is one longer than the text
    // and is cut back afterwards.
    GetWindowTextA(e, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
  }
  // Reads both ends through pointers, because the packed return value has only 16 bits for each.
  // The ends come in ascending order, whichever of them holds the caret.
  static std::pair<int, int> Sel(HWND e) {
    DWORD s = 0, t = 0;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
    return {static_cast<int>(s), static_cast<int>(t)};
  }
  // The caret goes to c, so a may be the larger. An a of -1 drops the selection and a c of -1
  // means the end of the text.
  static void SetSel(HWND e, int a, int c) { SendMessageA(e, EM_SETSEL, static_cast<WPARAM>(a), c); }
  // The coordinates are signed words: a character scrolled out to the left or above has negative
  // ones, which an unsigned read would turn into large positive numbers.
  static POINT CharPoint(HWND e, int i) {
    LRESULT r = SendMessageA(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
    return POINT{static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r))};
  }
  // A screen point a little into character i.
  POINT Into(HWND e, int i) {
    // One pixel past the left edge is well inside the character's left half, so a click there puts
    // the caret before character i.
    POINT p = CharPoint(e, i);
    return ui::ClientPoint(e, p.x + 1, p.y + lh_ / 2);
  }
  std::vector<int> Codes(HWND from) const {
    std::vector<int> v;
    for (const Note& n : g_notes)
      if (n.from == from) v.push_back(n.code);
    return v;
  }
  // EM_GETLINE reads the room from the buffer's first word and writes no terminating zero, so the
  // string is built from the returned count. Lines longer than 290 characters would come back cut.
  static std::string Line(HWND e, int line) {
    char buf[300];
    WORD room = 290;
    std::memcpy(buf, &room, sizeof room);
    LRESULT n = SendMessageA(e, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buf));
    return std::string(buf, static_cast<size_t>(n));
  }

  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  // Defaults only; SetUp replaces them with the measured width and height of the font.
  int cw_ = 8, lh_ = 16;
};

TEST_F(Edit, TypingSendsUpdateThenChangeAroundThePaint) {
  HWND e = Make(ES_AUTOHSCROLL | WS_BORDER);
  Focus(e);
  EXPECT_EQ(GetDlgCtrlID(e), 100);
  std::vector<std::string> order;
  {
    ui::Trace trace;
    // Both characters are typed before the one pump, yet the expected order has a paint between
    // each pair of notes: the first character must be on screen before EN_CHANGE and before the
    // second is handled.
    ui::Type("ab");
    ui::Pump();
    for (const ui::TraceEntry& t : trace.Entries()) {
      if (t.hwnd == e && t.msg == WM_PAINT) order.push_back("paint");
      // The edit's handle in lParam leaves out commands from other sources.
      if (t.hwnd == parent_ && t.msg == WM_COMMAND && reinterpret_cast<HWND>(t.lp) == e)
        order.push_back(HIWORD(t.wp) == EN_UPDATE ? "update" : HIWORD(t.wp) == EN_CHANGE ? "change" : "other");
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"update", "paint", "change", "update", "paint", "change"}));
  EXPECT_EQ(Text(e), "ab");
  EXPECT_EQ(Sel(e), std::make_pair(2, 2));
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  for (const Note& n : g_notes) EXPECT_EQ(n.id, 100);

  // Setting the text clears the modified flag; a single-line edit reports the change.
  g_notes.clear();
  SetWindowTextA(e, "new");
  EXPECT_EQ(Codes(e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(Sel(e), std::make_pair(0, 0));
  // A program can set the flag itself, without any change to the text.
  SendMessageA(e, EM_SETMODIFY, TRUE, 0);
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));

  // Focus notifications.
  HWND other = Make(ES_AUTOHSCROLL, "", 100, 24, 10, 60, 101);
  g_notes.clear();
  SetFocus(other);
  ui::Pump();
  EXPECT_EQ(Codes(e), (std::vector<int>{EN_KILLFOCUS}));
  EXPECT_EQ(Codes(other), (std::vector<int>{EN_SETFOCUS}));
  // The caret belongs to the focused window, so it must have moved to the new edit.
  EXPECT_EQ(pf::user::CurrentCaret().hwnd, other);
}

TEST_F(Edit, KeyboardMovesAndSelects) {
  struct Step {
    BYTE vk;
    UINT mods;
  };
  struct Case {
    DWORD style;
    const char* text;
    int caret;
    std::vector<Step> keys;
    std::pair<int, int> sel;
  };
  const UINT S = ui::kShift, C = ui::kCtrl;
  // In "one two three" the words start at 0, 4 and 8 and the end is 13. In "ab\r\ncd" the line
  // break takes offsets 2 and 3, so the second line starts at 4 and the end is 6. The expected
  // pair is the ordered selection, equal numbers meaning a bare caret.
  const Case cases[] = {
      {0, "one two three", 13, {{VK_HOME, S}}, {0, 13}},
      {0, "one two three", 0, {{VK_RIGHT, C}}, {4, 4}},
      {0, "one two three", 0, {{VK_RIGHT, C}, {VK_RIGHT, C}}, {8, 8}},
      {0, "one two three", 13, {{VK_LEFT, C}}, {8, 8}},
      {0, "one two three", 6, {{VK_LEFT, C}}, {4, 4}},
      {0, "one two three", 0, {{VK_RIGHT, S | C}}, {0, 4}},
      {0, "one two three", 5, {{VK_RIGHT, S}, {VK_RIGHT, S}}, {5, 7}},
      {0, "one two three", 5, {{VK_LEFT, S}, {VK_LEFT, S}, {VK_RIGHT, S}}, {4, 5}},
      {0, "one two three", 5, {{VK_END, C}}, {13, 13}},
      {0, "one two three", 5, {{VK_HOME, C | S}}, {0, 5}},
      {0, "one two three", 5, {{VK_UP, 0}}, {4, 4}},  // a single line: up is left
      {0, "one two three", 5, {{VK_RIGHT, S}, {VK_LEFT, 0}}, {5, 5}},
      {ES_MULTILINE, "ab\r\ncd", 2, {{VK_RIGHT, 0}}, {4, 4}},  // over the line break at once
      {ES_MULTILINE, "ab\r\ncd", 4, {{VK_LEFT, 0}}, {2, 2}},
      {ES_MULTILINE, "ab\r\ncd", 1, {{VK_DOWN, 0}}, {5, 5}},
      {ES_MULTILINE, "ab\r\ncd", 0, {{VK_DOWN, S}}, {0, 4}},
      {ES_MULTILINE, "ab\r\ncd", 5, {{VK_HOME, 0}}, {4, 4}},
      {ES_MULTILINE, "ab\r\ncd", 0, {{VK_END, 0}}, {2, 2}},
      {ES_MULTILINE, "ab\r\ncd", 2, {{VK_RIGHT, C}}, {4, 4}},
      {ES_MULTILINE, "ab\r\ncd", 4, {{VK_LEFT, C}}, {2, 2}},
      {ES_MULTILINE, "ab\r\ncd", 0, {{VK_END, C | S}}, {0, 6}},
  };
  for (const Case& c : cases) {
    // A new edit for each case keeps the caret and selection of one from leaking into the next.
    // ES_AUTOHSCROLL keeps the multi-line texts from wrapping.
    HWND e = Make(ES_AUTOHSCROLL | c.style, c.text, 200, 60);
    Focus(e);
    SetSel(e, c.caret, c.caret);
    for (const Step& k : c.keys) ui::Key(k.vk, k.mods);
    ui::Pump();
    EXPECT_EQ(Sel(e), c.sel) << "text \"" << c.text << "\" from " << c.caret;
    DestroyWindow(e);
  }
}

TEST_F(Edit, MousePlacesTheCaretDragsAndDoubleClicks) {
  HWND e = Make(ES_AUTOHSCROLL, "one two three");
  // The click falls in the left half of character 3, so the caret goes before it and not after.
  ui::Click(Into(e, 3));
  ui::Pump();
  EXPECT_EQ(GetFocus(), e) << "a click focuses the edit";
  EXPECT_EQ(Sel(e), std::make_pair(3, 3));
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, CharPoint(e, 3).x) << "the caret follows";

  ui::MouseMove(Into(e, 1));
  ui::MouseDown(Into(e, 1));
  ui::Pump();
  // With the mouse captured, the edit goes on receiving moves and the button release when the
  // pointer leaves it during a drag.
  EXPECT_EQ(GetCapture(), e);
  ui::MouseMove(Into(e, 5));
  ui::Pump();
  EXPECT_EQ(Sel(e), std::make_pair(1, 5));
  ui::MouseUp(Into(e, 5));
  ui::Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Sel(e), std::make_pair(1, 5));

  // The drag began at 1, and that end stays fixed while the other moves to 9.
  ui::Click(Into(e, 9), ui::kLeft, ui::kShift);
  ui::Pump();
  EXPECT_EQ(Sel(e), std::make_pair(1, 9)) << "Shift+click extends from the anchor";

  // Character 5 is the w of "two", which starts at 4; the next word starts at 8.
  ui::DoubleClick(Into(e, 5));
  ui::Pump();
  EXPECT_EQ(Sel(e), std::make_pair(4, 8)) << "the word with its trailing space";

  // Clicks past the end and before the start; EM_CHARFROMPOS agrees.
  ui::Click(ui::ClientPoint(e, 190, 5));
  ui::Pump();
  EXPECT_EQ(Sel(e), std::make_pair(13, 13));
  POINT p = CharPoint(e, 4);
  // The answer packs the character index in the low word and its line in the high word.
  LRESULT r = SendMessageA(e, EM_CHARFROMPOS, 0, MAKELPARAM(p.x + 1, p.y + 1));
  EXPECT_EQ(LOWORD(r), 4);
  EXPECT_EQ(HIWORD(r), 0);
  EXPECT_EQ(SendMessageA(e, EM_POSFROMCHAR, 13, 0), -1) << "past the last character";
}

TEST_F(Edit, MultiLineMouseAndPages) {
  std::string text;
  // The last line has no line break after it, so there are exactly 40 lines and no empty one at
  // the end.
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + (i < 39 ? "\r\n" : "");
  // Without a border the client area is exactly five lines high, which is the page size in all the
  // numbers below.
  HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, text.c_str(), 200, 5 * lh_);
  ui::Click(Into(e, static_cast<int>(SendMessageA(e, EM_LINEINDEX, 2, 0)) + 2));
  ui::Pump();
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);
  int vis = 5;
  ui::Key(VK_NEXT);
  ui::Pump();
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2 + vis);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), vis);
  ui::Key(VK_PRIOR, ui::kShift);
  ui::Pump();
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);
  EXPECT_EQ(Sel(e).second - Sel(e).first, static_cast<int>(SendMessageA(e, EM_LINEINDEX, 7, 0) -
                                                            SendMessageA(e, EM_LINEINDEX, 2, 0)));
  // Scrolling by message and by the scroll bar; the bar keeps in step.
  g_notes.clear();
  // The top line goes 0, 10, 11, 6 and then 11 through the next four scrolls.
  EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0, 10));
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
  // The low word of the result is the number of lines scrolled, negative for upwards; the high
  // word says that the call succeeded.
  EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_LINEDOWN, 0), MAKELRESULT(1, TRUE));
  EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_PAGEUP, 0), MAKELRESULT(static_cast<WORD>(-5), TRUE));
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
  SendMessageA(e, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 11);
  // Only WM_VSCROLL is expected to notify. The scrolls asked for by EM_LINESCROLL and EM_SCROLL
  // leave no note.
  EXPECT_EQ(Codes(e), (std::vector<int>{EN_VSCROLL}));
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  EXPECT_EQ(si.nPos, 11);
  // The range counts lines from 0 to 39. With a page of 5 the last top line is 39 - 5 + 1 = 35,
  // where SB_BOTTOM ends below.
  EXPECT_EQ(si.nMax, 39);
  EXPECT_EQ(si.nPage, 5u);
  SendMessageA(e, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 35) << "the last line shows at the bottom";
  // The high word carries the thumb position, taken here as the new top line.
  SendMessageA(e, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 20), 0);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
}

TEST_F(Edit, SetSelRules) {
  struct Case {
    // Set first, because a start of -1 depends on where the caret was left.
    int before[2];
    int a, c;
    std::pair<int, int> sel;
  };
  // The text has 11 characters, and larger positions are cut to that. With {5, 2} set before, the
  // caret is at 2, so a start of -1 leaves an empty selection there and ignores the 9.
  const Case cases[] = {
      {{0, 0}, 0, -1, {0, 11}},  {{0, 0}, 2, 5, {2, 5}},     {{0, 0}, 5, 2, {2, 5}},
      {{0, 0}, 3, 100, {3, 11}}, {{2, 5}, -1, 0, {5, 5}},    {{5, 2}, -1, 9, {2, 2}},
      {{0, 0}, 20, 30, {11, 11}}, {{0, 0}, 4, -1, {4, 11}},
  };
  HWND e = Make(ES_AUTOHSCROLL, "hello world");
  for (const Case& c : cases) {
    SetSel(e, c.before[0], c.before[1]);
    SetSel(e, c.a, c.c);
    EXPECT_EQ(Sel(e), c.sel) << c.a << "," << c.c << " after " << c.before[0] << "," << c.before[1];
  }
  // The caret sits at the second position: Shift+Right extends from there.
  Focus(e);
  // The anchor is at 5 and the caret at 2, so Shift+Right moves the caret to 3 and shrinks the
  // selection to 3..5.
  SetSel(e, 5, 2);
  ui::Key(VK_RIGHT, ui::kShift);
  ui::Pump();
  EXPECT_EQ(Sel(e), std::make_pair(3, 5));
  SetSel(e, 1, 4);
  // With null pointers the ends are read from the packed return value instead, start in the low
  // word.
  EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(1, 4));
}

TEST_F(Edit, ReplaceSelAndUndoFlag) {
  HWND e = Make(ES_AUTOHSCROLL, "hello world");
  SetSel(e, 6, 11);
  g_notes.clear();
  // The first argument says whether the change can be undone.
  SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("there"));
  EXPECT_EQ(Text(e), "hello there");
  EXPECT_EQ(Sel(e), std::make_pair(11, 11));
  EXPECT_EQ(Codes(e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessageA(e, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), "hello world");
  // Undo puts "world" back at 6, so the selection runs from 6 to 11.
  EXPECT_EQ(Sel(e), std::make_pair(6, 11)) << "the restored text is selected";
  SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
  EXPECT_EQ(Text(e), "hello x");
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0)) << "a change that cannot be undone empties the buffer";
}

TEST_F(Edit, LimitText) {
  HWND e = Make(ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessageA(e, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 5);
  Focus(e);
  ui::Type("abcdefg");
  ui::Pump();
  EXPECT_EQ(Text(e), "abcde");
  int maxed = 0;
  for (int c : Codes(e)) maxed += c == EN_MAXTEXT;
  // Of seven characters five fit; each of the two refused ones sends its own EN_MAXTEXT.
  EXPECT_EQ(maxed, 2);
  SetSel(e, 1, 2);
  g_notes.clear();
  // The text is full at five, but the selected b makes room for one character, so only the X goes
  // in. The shortfall is reported before the change itself.
  SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("XYZ"));
  EXPECT_EQ(Text(e), "aXcde") << "as much as the limit leaves room for";
  EXPECT_EQ(Codes(e), (std::vector<int>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
  SetWindowTextA(e, "123456789");
  EXPECT_EQ(Text(e), "123456789") << "the limit is for the user, not for WM_SETTEXT";
  SendMessageA(e, EM_SETLIMITTEXT, 0, 0);
  // A limit of zero asks for the largest one the control supports.
  EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);

  // Without ES_AUTOHSCROLL a single line takes only what fits its width.
  HWND narrow = Make(0, "", 6 * cw_, 24, 10, 60, 101);
  Focus(narrow);
  ui::Type("abcdefghijkl");
  ui::Pump();
  int n = GetWindowTextLengthA(narrow);
  EXPECT_GT(n, 2);
  EXPECT_LT(n, 6);
  EXPECT_EQ(Text(narrow), std::string("abcdefghijkl").substr(0, static_cast<size_t>(n)));
  EXPECT_FALSE(Codes(narrow).empty());
  // The keys after the last that fitted are refused, so the final note must be EN_MAXTEXT.
  EXPECT_EQ(Codes(narrow).back(), EN_MAXTEXT);
}

TEST_F(Edit, ScrollCaretBringsTheCaretIntoView) {
  std::string longText;
  for (int i = 0; i < 50; ++i) longText += static_cast<char>('a' + i % 26);
  // Ten characters wide, so position 40 lies far outside the view at first.
  HWND e = Make(ES_AUTOHSCROLL, longText.c_str(), 10 * cw_);
  SetSel(e, 40, 40);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "EM_SETSEL does not scroll";
  EXPECT_TRUE(SendMessageA(e, EM_SCROLLCARET, 0, 0));
  // For a single line this message returns the first visible character, not a line. With ten in
  // view and the caret at 40, it has to be past 30.
  EXPECT_GT(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 30);
  RECT c;
  GetClientRect(e, &c);
  // The character just before the caret must be inside the client area, not merely the caret's own
  // edge.
  POINT p = CharPoint(e, 39);
  EXPECT_GE(p.x, 0);
  EXPECT_LT(p.x, c.right);
  // Typing at the end scrolls by itself.
  Focus(e);
  ui::Key(VK_HOME);
  ui::Pump();
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "row " + std::to_string(i) + "\r\n";
  HWND m = Make(ES_MULTILINE | ES_AUTOVSCROLL, lines.c_str(), 150, 5 * lh_, 10, 60, 101);
  int at = static_cast<int>(SendMessageA(m, EM_LINEINDEX, 20, 0));
  SetSel(m, at, at);
  SendMessageA(m, EM_SCROLLCARET, 0, 0);
  LRESULT first = SendMessageA(m, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GE(first, 16);
  EXPECT_LE(first, 20);
}

TEST_F(Edit, ClipboardKeys) {
  HWND e = Make(ES_AUTOHSCROLL, "hello world");
  Focus(e);
  SetSel(e, 0, 5);
  ui::Key('C', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(ClipText(), "hello");
  // End drops the selection first; otherwise the paste would replace "hello" and not append to the
  // text.
  ui::Key(VK_END);
  ui::Key('V', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(Text(e), "hello worldhello");
  SetSel(e, 0, 6);
  ui::Key('X', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(Text(e), "worldhello");
  EXPECT_EQ(ClipText(), "hello ");
  SetSel(e, 5, 10);
  // Ctrl+Insert, Shift+Delete and Shift+Insert are the other key pairs for copy, cut and paste,
  // and must give the same results.
  ui::Key(VK_INSERT, ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(ClipText(), "hello");
  SetSel(e, 0, 5);
  ui::Key(VK_DELETE, ui::kShift);
  ui::Pump();
  EXPECT_EQ(Text(e), "hello");
  EXPECT_EQ(ClipText(), "world");
  ui::Key(VK_INSERT, ui::kShift);
  ui::Pump();
  EXPECT_EQ(Text(e), "worldhello");

  // A single line takes the first line of what is pasted; a multi-line edit takes it all.
  SetClip("first\r\nsecond");
  // The edit is emptied so that the result shows the pasted text alone.
  SetWindowTextA(e, "");
  SendMessageA(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "first");
  HWND m = Make(ES_MULTILINE, "", 200, 60, 10, 60, 101);
  SendMessageA(m, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(m), "first\r\nsecond");
  EXPECT_EQ(SendMessageA(m, EM_GETLINECOUNT, 0, 0), 2);
  // Only "first" is selected, so the line break after it stays and leaves an empty first line.
  SetSel(m, 0, 5);
  SendMessageA(m, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(m), "\r\nsecond");
  EXPECT_EQ(ClipText(), "first\r\nsecond") << "WM_CLEAR leaves the clipboard";
}

TEST_F(Edit, UndoSwapsWithTheLastChange) {
  HWND e = Make(ES_AUTOHSCROLL);
  Focus(e);
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
  ui::Type("abc");
  ui::Pump();
  ui::Key('Z', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(Text(e), "") << "characters typed in a row are one change";
  // The undo itself became the last change, so a second Ctrl+Z reverses it.
  ui::Key('Z', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(Text(e), "abc") << "undoing the undo redoes";

  // Backspace over typed text and on into what was there before is still one change.
  SetWindowTextA(e, "hello ");
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0)) << "WM_SETTEXT empties the undo buffer";
  SetSel(e, 6, 6);
  ui::Type("abc");
  // Five backspaces remove the three typed characters, then the space and the o that were there
  // before.
  for (int i = 0; i < 5; ++i) ui::Key(VK_BACK);
  ui::Pump();
  EXPECT_EQ(Text(e), "hell");
  SendMessageA(e, WM_UNDO, 0, 0);
  // One undo returns to the text before the typing began, without stopping at "hello abc".
  EXPECT_EQ(Text(e), "hello ");
  SendMessageA(e, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "hell");

  // Moving the caret ends the group; Delete joins the group at the caret.
  SetWindowTextA(e, "");
  ui::Type("ab");
  // After the move the c starts a group of its own, so undo takes back the c and leaves "ab".
  ui::Key(VK_LEFT);
  ui::Type("c");
  ui::Pump();
  EXPECT_EQ(Text(e), "acb");
  SendMessageA(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "ab");
  SetWindowTextA(e, "12345");
  SetSel(e, 1, 1);
  // Deleting at 1 twice removes the 2 and then the 3, with the caret staying where it is; one undo
  // brings both back.
  ui::Key(VK_DELETE);
  ui::Key(VK_DELETE);
  ui::Pump();
  EXPECT_EQ(Text(e), "145");
  SendMessageA(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "12345");
  SendMessageA(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageA(Make(ES_MULTILINE, "", 100, 40, 10, 60, 101), EM_UNDO, 0, 0))
      << "a multi-line edit answers whether it undid";
}

// WM_GETTEXT's count is a buffer size: one past the int range is a large buffer, not a negative one.
TEST_F(Edit, GetTextWithAHugeBufferSize) {
  HWND e = Make(ES_AUTOHSCROLL, "some text");
  char buf[32];
  memset(buf, 'x', sizeof buf);
  // As a signed 32-bit int, the first and last would be -1 and the middle one the lowest value, so
  // a size narrowed without care would copy nothing.
  for (WPARAM room : {static_cast<WPARAM>(0xFFFFFFFFu), static_cast<WPARAM>(0x80000000u), ~static_cast<WPARAM>(0)}) {
    EXPECT_EQ(SendMessageA(e, WM_GETTEXT, room, reinterpret_cast<LPARAM>(buf)), 9);
    EXPECT_STREQ(buf, "some text");
  }
  // A size of 5 holds four characters and the terminating zero, and the return value leaves the
  // zero out.
  EXPECT_EQ(SendMessageA(e, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, "some");
}

// Scroll counts from a program may be any int: the view stops at its ends.
TEST_F(Edit, LineScrollByHugeCounts) {
  HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10", 200, 40);
  EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0x7FFFFFFF, 0x7FFFFFFF));
  LRESULT last = SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(last, 0);
  EXPECT_LE(last, 9);
  // Repeated from the end of the range, where adding the count to a top line above zero would
  // overflow an int.
  EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), last);
  // Written as a subtraction because the lowest int has no literal of its own: its digits without
  // the sign do not fit an int.
  EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, static_cast<WPARAM>(-0x7FFFFFFF - 1), -0x7FFFFFFF - 1));
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(Edit, LineMessages) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    std::vector<int> starts;
  };
  // A line break takes two offsets, so in "one\r\ntwo\r\n" the lines start at 0, 5 and 10. The
  // break at the end opens one more line, which is empty.
  const Case cases[] = {
      {"", {""}, {0}},
      {"one", {"one"}, {0}},
      {"one\r\ntwo\r\n", {"one", "two", ""}, {0, 5, 10}},
      {"a\r\n\r\nbcd", {"a", "", "bcd"}, {0, 3, 5}},
  };
  for (const Case& c : cases) {
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL, c.text, 200, 80);
    int n = static_cast<int>(c.lines.size());
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), n) << c.text;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0), c.starts[static_cast<size_t>(i)]);
      EXPECT_EQ(Line(e, i), c.lines[static_cast<size_t>(i)]);
      // EM_LINELENGTH takes a character index and finds its line, unlike EM_GETLINE and
      // EM_LINEINDEX, which take a line number.
      EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, static_cast<WPARAM>(c.starts[static_cast<size_t>(i)]), 0),
                static_cast<LRESULT>(c.lines[static_cast<size_t>(i)].size()));
      EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(c.starts[static_cast<size_t>(i)]), 0), i);
    }
    // One past the last line is not a line, and -1 says so.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(n), 0), -1);
    DestroyWindow(e);
  }
  // -1 forms: the caret's line, and the unselected characters of the selected lines.
  HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL, "abcdef\r\nghijklmn", 200, 80);
  // The second line starts at 8, so the selection runs from 3 on the first line to 4 on the
  // second, with the caret at its end.
  SetSel(e, 3, 12);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 8);
  // Three characters stand before the selection on its first line, and 16 - 12 = 4 after it on its
  // last.
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 3 + 4);
  // EM_GETLINE copies no more than the buffer's first word says, without a terminating zero.
  char buf[8] = {0, 0, 'x', 'x', 'x', 'x', 'x', 'x'};
  WORD room = 3;
  std::memcpy(buf, &room, 2);
  EXPECT_EQ(SendMessageA(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 3);
  // Only three bytes are written, over the size word and one x; the two that follow must be
  // untouched.
  EXPECT_EQ(std::string(buf, 5), "ghixx");
  // A single-line edit is one line.
  HWND s = Make(ES_AUTOHSCROLL, "one\r\ntwo", 200, 24, 10, 100, 101);
  EXPECT_EQ(SendMessageA(s, EM_GETLINECOUNT, 0, 0), 1);
  // In a single line the CR and LF count as ordinary characters: 3 + 2 + 3.
  EXPECT_EQ(SendMessageA(s, EM_LINELENGTH, 0, 0), 8);
}

TEST_F(Edit, WordWrap) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the quick brown fox jumps", {"the quick ", "brown fox ", "jumps"}},
      {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},
      {"short\r\nthe quick brown fox", {"short", "the quick ", "brown fox"}},
      {"a b c d e f g h i j k l", {"a b c d e ", "f g h i j ", "k l"}},
  };
  for (const Case& c : cases) {
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, c.text, 300, 100);
    // Sets the width to exactly ten characters, so the breaks do not depend on margins or on the
    // size of the window.
    RECT r{0, 0, 10 * cw_, 100};
    SendMessageA(e, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
    int n = static_cast<int>(c.lines.size());
    ASSERT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), n) << c.text;
    for (int i = 0; i < n; ++i) EXPECT_EQ(Line(e, i), c.lines[static_cast<size_t>(i)]) << c.text;
    DestroyWindow(e);
  }
  // Typing re-wraps: a word that grows past the edge moves down, and back up when shortened.
  HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, "the quick brown", 300, 100);
  RECT r{0, 0, 10 * cw_, 100};
  SendMessageA(e, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
  Focus(e);
  // "these quick" would be 11 characters, so "quick" moves to the second line. "quick brown" is 11
  // as well, which pushes "brown" on to a third.
  SetSel(e, 3, 3);
  ui::Type("se");
  ui::Pump();
  EXPECT_EQ(Line(e, 0), "these ");
  EXPECT_EQ(Line(e, 1), "quick ");
  ui::Key(VK_BACK);
  ui::Key(VK_BACK);
  ui::Pump();
  EXPECT_EQ(Line(e, 0), "the quick ");
  // With "the" restored, "the quick " fills the line's ten places and "brown" moves up to the
  // second line.
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
  // End goes to the end of a wrapped line and stays there.
  SetSel(e, 0, 0);
  ui::Key(VK_END);
  ui::Pump();
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_EQ(caret.y, 0);
  EXPECT_EQ(caret.x, 10 * cw_);
}

TEST_F(Edit, EnterAndDialogCodes) {
  HWND m = Make(ES_MULTILINE | ES_AUTOVSCROLL, "", 200, 80);
  Focus(m);
  ui::Type("ab");
  ui::Key(VK_RETURN);
  ui::Type("c");
  ui::Key(VK_TAB);
  ui::Pump();
  EXPECT_EQ(Text(m), "ab\r\nc\t") << "outside a dialog a multi-line edit takes Enter and Tab";
  EXPECT_EQ(SendMessageA(m, EM_GETLINECOUNT, 0, 0), 2);
  // Three keys remove the tab, the c and then the CR and LF together.
  ui::Key(VK_BACK);
  ui::Key(VK_BACK);
  ui::Key(VK_BACK);
  ui::Pump();
  EXPECT_EQ(Text(m), "ab") << "Backspace takes the line break as one";

  HWND s = Make(ES_AUTOHSCROLL, "", 200, 24, 10, 100, 101);
  Focus(s);
  ui::Type("x");
  ui::Key(VK_RETURN);
  ui::Key(VK_TAB);
  ui::Pump();
  // Neither key leaves a character in a single-line edit.
  EXPECT_EQ(Text(s), "x");

  const LRESULT base = 0x0001 | 0x0008 | 0x0080;  // arrows, has-setsel, chars
  const LRESULT all = 0x0004;
  // Asks as the dialog manager does, with the pending message in lParam, so that the answer can
  // depend on the key. The calls below with a zero lParam get the general answer.
  auto code = [](HWND h, UINT msg, WPARAM k) {
    MSG m{h, msg, k, 0, 0, {0, 0}};
    return SendMessageA(h, WM_GETDLGCODE, k, reinterpret_cast<LPARAM>(&m));
  };
  EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0), base);
  // A multi-line edit asks for all keys in general, but gives up Enter, Tab and Escape when asked
  // about them one by one.
  EXPECT_EQ(SendMessageA(m, WM_GETDLGCODE, 0, 0), base | all);
  EXPECT_EQ(code(m, WM_KEYDOWN, 'A'), base | all);
  EXPECT_EQ(code(m, WM_KEYDOWN, VK_RETURN), base) << "the dialog's default button takes Enter";
  EXPECT_EQ(code(m, WM_KEYDOWN, VK_TAB), base);
  EXPECT_EQ(code(m, WM_KEYDOWN, VK_ESCAPE), base);
  HWND w = Make(ES_MULTILINE | ES_WANTRETURN, "", 200, 80, 10, 150, 102);
  EXPECT_EQ(code(w, WM_KEYDOWN, VK_RETURN), base | all);
}

// A dialog template in memory: the dialog, then each control as (class atom, style, id, place).
struct Item {
  WORD atom;
  DWORD style;
  WORD id;
  short x, y, cx, cy;
};
// Lays out the template as 16-bit words, in the order in which the dialog manager reads them. The
// caller must keep the vector alive through the create call, which gets a pointer into it.
std::vector<WORD> Template(const std::vector<Item>& items) {
  std::vector<WORD> t;
  // A 32-bit value goes in low word first.
  auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  dword(WS_POPUP | WS_VISIBLE | WS_CAPTION);
  dword(0);
  // The number of items must match those appended below, as the reader has no other sign of the
  // end.
  t.push_back(static_cast<WORD>(items.size()));
  for (short v : {0, 0, 200, 120}) t.push_back(static_cast<WORD>(v));
  t.insert(t.end(), {0, 0, 'D', 0});  // no menu, the default class, title "D"
  for (const Item& i : items) {
    // The header takes 13 words, so the first item needs one word of padding. An item is 13 words
    // too, so each later one needs it as well.
    if (t.size() % 2) t.push_back(0);  // items start on a DWORD
    dword(i.style | WS_CHILD | WS_VISIBLE);
    dword(0);
    for (short v : {i.x, i.y, i.cx, i.cy}) t.push_back(static_cast<WORD>(v));
    t.push_back(i.id);
    // 0xFFFF announces that a predefined class atom follows in place of a class name: 0x0080 is a
    // button, 0x0081 an edit.
    t.insert(t.end(), {0xFFFF, i.atom, 0, 0});  // class by atom, no title, no data
  }
  return t;
}

std::vector<int> g_dialogCommands;
INT_PTR CALLBACK RecordingDialog(HWND, UINT m, WPARAM wp, LPARAM) {
  // TRUE lets the dialog manager choose the first focus.
  if (m == WM_INITDIALOG) return TRUE;
  // BN_CLICKED is zero, as is the high word of the IDCANCEL command that Escape sends, so Escape
  // is recorded although there is no Cancel button. The edits' own notifications have other codes
  // and are left out.
  if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED) g_dialogCommands.push_back(LOWORD(wp));
  return FALSE;
}

// Pumps as a modeless dialog's loop does: the dialog manager sees the keys first.
void DialogPump(HWND dlg) {
  MSG m;
  // Runs until the queue is empty and then returns, so a test can check the result between keys.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // A message the dialog manager has handled must not be dispatched a second time.
    if (IsDialogMessageA(dlg, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

TEST_F(Edit, InADialogTabEscapeAndEnterBelongToTheDialog) {
  // Three edits, differing in who gets Enter, then the default button. Their order in the template
  // is the tab order that the test follows.
  std::vector<WORD> t = Template({{0x0081, ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP, 10, 5, 5, 150, 30},
                                  {0x0081, ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP, 11, 5, 40, 150, 30},
                                  {0x0081, ES_AUTOHSCROLL | WS_TABSTOP, 12, 5, 75, 150, 12},
                                  {0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 160, 5, 35, 14}});
  HWND dlg = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), parent_,
                                        RecordingDialog, 0);
  ASSERT_TRUE(dlg);
  HWND plain = GetDlgItem(dlg, 10), wants = GetDlgItem(dlg, 11), single = GetDlgItem(dlg, 12);
  SetFocus(plain);
  DialogPump(dlg);
  // Anything recorded while the dialog opened is dropped, so the list below holds just the effect
  // of Enter.
  g_dialogCommands.clear();
  ui::Type("ab");
  ui::Key(VK_RETURN);
  DialogPump(dlg);
  EXPECT_EQ(Text(plain), "ab");
  EXPECT_EQ(g_dialogCommands, (std::vector<int>{IDOK})) << "Enter presses the default button";
  ui::Key(VK_RETURN, ui::kCtrl);
  DialogPump(dlg);
  EXPECT_EQ(Text(plain), "ab\r\n") << "Ctrl+Enter still breaks the line";
  ui::Key(VK_TAB);
  DialogPump(dlg);
  EXPECT_EQ(GetFocus(), wants) << "Tab moves on";
  EXPECT_EQ(Sel(wants), std::make_pair(0, 0));
  ui::Type("x");
  ui::Key(VK_RETURN);
  // Typed after Enter to show that the focus stayed in the edit and the new line takes text.
  ui::Type("y");
  DialogPump(dlg);
  EXPECT_EQ(Text(wants), "x\r\ny") << "ES_WANTRETURN keeps Enter";
  g_dialogCommands.clear();
  ui::Key(VK_ESCAPE);
  DialogPump(dlg);
  EXPECT_EQ(g_dialogCommands, (std::vector<int>{IDCANCEL}));
  // Tabbing into an edit selects its text (DLGC_HASSETSEL).
  SetWindowTextA(single, "all of it");
  // ES_WANTRETURN claims Enter alone, so Tab still leaves this edit.
  ui::Key(VK_TAB);
  DialogPump(dlg);
  EXPECT_EQ(GetFocus(), single);
  EXPECT_EQ(Sel(single), std::make_pair(0, 9));
  DestroyWindow(dlg);
}

TEST_F(Edit, PasswordNumberAndCase) {
  HWND p = Make(ES_PASSWORD | ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), '*');
  Focus(p);
  ui::Type("secret");
  ui::Pump();
  EXPECT_EQ(Text(p), "secret");
  // Known contents on the clipboard show that neither the copy nor the cut changed it.
  SetClip("before");
  SetSel(p, 0, -1);
  ui::Key('C', ui::kCtrl);
  ui::Key('X', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(ClipText(), "before") << "a password is not copied out";
  EXPECT_EQ(Text(p), "secret");
  // All characters show as the password character: the positions step by its width.
  int step = CharPoint(p, 1).x - CharPoint(p, 0).x;
  EXPECT_EQ(CharPoint(p, 5).x - CharPoint(p, 0).x, 5 * step);
  // A zero character turns the masking off and takes the style bit with it; setting a character
  // turns both on again.
  SendMessageA(p, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(GetWindowLongA(p, GWL_STYLE) & ES_PASSWORD, 0);
  EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), 0);
  SendMessageA(p, EM_SETPASSWORDCHAR, '#', 0);
  EXPECT_NE(GetWindowLongA(p, GWL_STYLE) & ES_PASSWORD, 0);
  EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), '#');

  HWND n = Make(ES_NUMBER | ES_AUTOHSCROLL, "", 200, 24, 10, 40, 101);
  Focus(n);
  // Emptied first so that the count below covers this typing alone; the a and the - are the two
  // refused.
  pf::ClearJournal("beep");
  ui::Type("1a2-3");
  ui::Pump();
  EXPECT_EQ(Text(n), "123");
  EXPECT_EQ(pf::JournalEntries("beep").size(), 2u) << "each refused character beeps";

  HWND u = Make(ES_UPPERCASE | ES_AUTOHSCROLL, "", 200, 24, 10, 70, 102);
  Focus(u);
  ui::Type("abC1");
  ui::Pump();
  EXPECT_EQ(Text(u), "ABC1");
  HWND l = Make(ES_LOWERCASE | ES_AUTOHSCROLL, "MiXed", 200, 24, 10, 100, 103);
  // The conversion also applies to the text given at creation, not just to typed characters.
  EXPECT_EQ(Text(l), "mixed");
}

TEST_F(Edit, ReadOnly) {
  HWND e = Make(ES_READONLY | ES_AUTOHSCROLL, "fixed");
  Focus(e);
  g_ctlColors.clear();
  ui::Type("abc");
  ui::Key(VK_BACK);
  ui::Key(VK_DELETE);
  ui::Pump();
  EXPECT_EQ(Text(e), "fixed");
  // Keys that are refused must not announce a change either.
  EXPECT_TRUE(Codes(e).empty());
  SetClip("before");
  SetSel(e, 0, 3);
  ui::Key('X', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(Text(e), "fixed");
  EXPECT_EQ(ClipText(), "before") << "nothing is cut from a read-only edit";
  ui::Key('C', ui::kCtrl);
  ui::Pump();
  EXPECT_EQ(ClipText(), "fix") << "but it can be copied";
  // The first call gets a paint that was still waiting out of the way; the invalidation after it
  // then forces a full one, whose colour request is the last recorded.
  UpdateWindow(e);
  InvalidateRect(e, nullptr, TRUE);
  UpdateWindow(e);
  ASSERT_FALSE(g_ctlColors.empty());
  EXPECT_EQ(g_ctlColors.back(), static_cast<UINT>(WM_CTLCOLORSTATIC));
  EXPECT_TRUE(SendMessageA(e, EM_SETREADONLY, FALSE, 0));
  EXPECT_EQ(GetWindowLongA(e, GWL_STYLE) & ES_READONLY, 0);
  SetSel(e, 5, 5);
  // Typing now repaints the edit, and its request changes from the static's message to the edit's.
  ui::Type("!");
  ui::Pump();
  EXPECT_EQ(Text(e), "fixed!");
  EXPECT_EQ(g_ctlColors.back(), static_cast<UINT>(WM_CTLCOLOREDIT));
  EnableWindow(e, FALSE);
  UpdateWindow(e);
  EXPECT_EQ(g_ctlColors.back(), static_cast<UINT>(WM_CTLCOLORSTATIC)) << "a disabled edit paints as a static";
}

TEST_F(Edit, TheParentsBrushPaintsTheBackground) {
  g_ctlBrush = CreateSolidBrush(RGB(255, 0, 0));
  // With no text, the pixel read below can only be background.
  HWND e = Make(ES_AUTOHSCROLL, "");
  InvalidateRect(e, nullptr, TRUE);
  UpdateWindow(e);
  HDC dc = GetDC(e);
  EXPECT_EQ(GetPixel(dc, 100, 12), RGB(255, 0, 0));
  ReleaseDC(e, dc);
  // The edit goes first, as a paint of it would still be answered with the brush.
  DestroyWindow(e);
  DeleteObject(g_ctlBrush);
  g_ctlBrush = nullptr;
}

// A new text painted while a parent that paints over its children (no WS_CLIPCHILDREN) waits for its
// own repaint is not lost under that repaint: the edit paints after it. Typed, set or replaced.
TEST_F(Edit, ANewTextSurvivesTheRepaintItsParentWasWaitingFor) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*change)(HWND);
  };
  const Case cases[] = {
      {"WM_SETTEXT", [](HWND e) { SetWindowTextA(e, "WWWWWW"); }},
      {"EM_REPLACESEL", [](HWND e) { SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("WWWWWW")); }},
      {"typed", [](HWND e) {
         SetFocus(e);
         ui::Type("WWWWWW");
       }},
  };
  for (const Case& k : cases) {
    HWND e = Make(ES_AUTOHSCROLL, "");
    // Leaves the parent's repaint pending while the edit changes, the order of events in which the
    // new text could be painted over.
    InvalidateRect(parent_, nullptr, TRUE);
    k.change(e);
    ui::Pump();
    RECT r;
    GetClientRect(e, &r);
    HDC dc = GetDC(e);
    // Counts pixels in the text colour. The edit began empty, so they can only come from the new
    // text, and the threshold asks for more than a few stray ones.
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT)) ++ink;
    ReleaseDC(e, dc);
    EXPECT_GT(ink, 20) << k.what << ": the parent's repaint covered the new text";
    DestroyWindow(e);
    ui::Pump();
  }
}

TEST_F(Edit, MarginsRectTabsAndHandles) {
  HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL, "a\tb", 200, 60);
  // The left margin is the low word and the right margin the high word. They narrow the formatting
  // rectangle, which the next message returns.
  SendMessageA(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(5, 7));
  EXPECT_EQ(SendMessageA(e, EM_GETMARGINS, 0, 0), MAKELONG(5, 7));
  RECT r;
  SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  RECT c;
  GetClientRect(e, &c);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, c.right - 7);
  EXPECT_EQ(CharPoint(e, 0).x, 5);
  // Tab stops in dialog units: a quarter of the average character width.
  int tabs[] = {20};
  EXPECT_TRUE(SendMessageA(e, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs)));
  EXPECT_EQ(CharPoint(e, 2).x, 5 + 20 * cw_ / 4);
  EXPECT_TRUE(SendMessageA(e, EM_SETTABSTOPS, 0, 0));
  EXPECT_EQ(CharPoint(e, 2).x, 5 + 32 * cw_ / 4);
  RECT nr{10, 2, 150, 50};
  // This form sets the rectangle without repainting, and it replaces the one that came from the
  // margins.
  SendMessageA(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&nr));
  SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_TRUE(EqualRect(&r, &nr));
  EXPECT_EQ(CharPoint(e, 0).x, 10);
  EXPECT_EQ(CharPoint(e, 0).y, 2);

  HLOCAL h = reinterpret_cast<HLOCAL>(SendMessageA(e, EM_GETHANDLE, 0, 0));
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<const char*>(LocalLock(h)), "a\tb");
  LocalUnlock(h);
  HLOCAL mine = LocalAlloc(LMEM_MOVEABLE, 32);
  std::strcpy(static_cast<char*>(LocalLock(mine)), "new\r\ntext");
  LocalUnlock(mine);
  // The edit now uses this block and lets go of its old one, so the test frees the old handle and
  // leaves the new one alone.
  SendMessageA(e, EM_SETHANDLE, reinterpret_cast<WPARAM>(mine), 0);
  LocalFree(h);
  EXPECT_EQ(Text(e), "new\r\ntext");
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(reinterpret_cast<HLOCAL>(SendMessageA(e, EM_GETHANDLE, 0, 0)), mine);
  SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(">"));
  // The handle is asked for again after the change, as the block may have been replaced to make
  // room. Its contents must include the new character.
  HLOCAL again = reinterpret_cast<HLOCAL>(SendMessageA(e, EM_GETHANDLE, 0, 0));
  EXPECT_STREQ(static_cast<const char*>(LocalLock(again)), ">new\r\ntext");
  LocalUnlock(again);
  EXPECT_EQ(SendMessageA(e, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font_));
}

// A word here ends just after a comma, so spaces do not separate words. The code chooses the
// question: whether cur is on a delimiter, where the word to the left starts, or where the next
// one starts.
int CALLBACK BreakAtCommas(LPSTR text, int cur, int len, int code) {
  if (code == WB_ISDELIMITER) return text[cur] == ',';
  if (code == WB_LEFT) {
    while (cur > 0 && text[cur - 1] != ',') --cur;
    // When cur already stands just after a comma, it comes back unchanged.
    return cur;
  }
  while (cur < len && text[cur] != ',') ++cur;
  // The comma belongs to the word before it, so the next word starts one past it. With no comma
  // left the answer is the end of the text.
  return cur < len ? cur + 1 : len;
}

TEST_F(Edit, WordBreakProcedure) {
  HWND e = Make(ES_AUTOHSCROLL, "ab cd,ef gh,ij");
  SendMessageA(e, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(BreakAtCommas));
  EXPECT_EQ(SendMessageA(e, EM_GETWORDBREAKPROC, 0, 0), reinterpret_cast<LRESULT>(BreakAtCommas));
  Focus(e);
  SetSel(e, 0, 0);
  ui::Key(VK_RIGHT, ui::kCtrl);
  ui::Pump();
  // The first comma is at 5, so the next word starts at 6. A break at spaces would have stopped at
  // 3.
  EXPECT_EQ(Sel(e), std::make_pair(6, 6));
  ui::Key(VK_END);
  ui::Key(VK_LEFT, ui::kCtrl);
  ui::Pump();
  // From the end, 14, the search goes back to the comma at 11 and stops just after it.
  EXPECT_EQ(Sel(e), std::make_pair(12, 12));
}

// Typing into a megabyte of text: each key costs work near the caret only (a quadratic edit
// would make this test take minutes).
TEST_F(Edit, TypingIntoALargeText) {
  std::string big;
  std::string row(58, 'x');
  while (big.size() < (1u << 20)) big += row + "\r\n";
  // Once with long lines kept whole and once with word wrap, where each key may move later breaks
  // as well.
  for (DWORD style : {static_cast<DWORD>(ES_AUTOHSCROLL), static_cast<DWORD>(0)}) {
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | style, "", 300, 200);
    SetWindowTextA(e, big.c_str());
    // Lifts the limit, which starts at 32767, far below this text's length, and would refuse the
    // typing.
    SendMessageA(e, EM_SETLIMITTEXT, 0, 0);
    LRESULT lines = SendMessageA(e, EM_GETLINECOUNT, 0, 0);
    // Ten characters into a line near the middle, so there is much text on both sides of the
    // caret.
    int mid = static_cast<int>(SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(lines / 2), 0)) + 10;
    Focus(e);
    SetSel(e, mid, mid);
    std::string typed;
    for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
    ui::Type(typed);
    ui::Key(VK_RETURN);
    ui::Pump();
    std::string want = big;
    want.insert(static_cast<size_t>(mid), typed + "\r\n");
    ASSERT_EQ(Text(e), want);
    if (style) {
      // Without wrapping only Enter adds a line. With it, the 300 characters spread over more
      // lines, and the number depends on the width.
      EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), lines + 1);
    }
    // The caret stands after 300 typed characters and the two of the line break, at the start of
    // its line.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), mid + 302);
    DestroyWindow(e);
  }
}

TEST_F(Edit, Snapshot) {
  MoveWindow(parent_, 20, 20, 330, 200, TRUE);
  HWND single = Make(ES_AUTOHSCROLL | WS_BORDER, "Single line with selection", 300, lh_ + 4, 10, 10, 101);
  HWND pass = Make(ES_PASSWORD | ES_AUTOHSCROLL, "hidden", 140, lh_ + 4, 10, 40, 102);
  HWND ro = Make(ES_READONLY | ES_AUTOHSCROLL, "read-only", 140, lh_ + 4, 170, 40, 103);
  SetWindowLongA(ro, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  // A changed extended style affects the frame only once SWP_FRAMECHANGED makes the window work
  // out its frame again.
  SetWindowPos(ro, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  HWND multi = Make(ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_BORDER | WS_VSCROLL,
                    "A multi-line edit wraps its words at the right edge.\r\nSecond\tparagraph, tabbed.",
                    300, 4 * lh_ + 2, 10, 70, 104);
  HWND off = Make(ES_AUTOHSCROLL | WS_BORDER, "disabled", 140, lh_ + 4, 10, 150, 105);
  EXPECT_EQ(Text(pass), "hidden");
  EnableWindow(off, FALSE);
  // Focus goes to the single line, so the multi-line edit has to show its selection without it.
  Focus(single);
  SetSel(single, 7, 11);
  SetSel(multi, 2, 12);
  ui::Pump();
  UpdateWindow(parent_);
  pftest::TempDir dir;
  std::string path = dir.host("edits.png");
  ASSERT_TRUE(pf::user::SnapshotWindow(parent_, path));
  // When the variable is set, a second copy is written to that path for looking at. It has no
  // effect on the result.
  if (const char* keep = std::getenv("PF_KEEP_SNAPSHOT_EDIT")) pf::user::SnapshotWindow(parent_, keep);
  // The selection of the focused single line shows in the highlight colour, the multi-line one too
  // (ES_NOHIDESEL) though it has no focus.
  HDC dc = GetDC(single);
  // Character 8 lies inside the selection 7..11. One pixel below the top of its cell should be
  // background, not part of a letter.
  POINT a = CharPoint(single, 8);
  EXPECT_EQ(GetPixel(dc, a.x, a.y + 1), GetSysColor(COLOR_HIGHLIGHT));
  ReleaseDC(single, dc);
  dc = GetDC(multi);
  POINT b = CharPoint(multi, 10);
  EXPECT_EQ(GetPixel(dc, b.x, b.y + 1), GetSysColor(COLOR_HIGHLIGHT));
  ReleaseDC(multi, dc);
  // The second paragraph is a line of its own, so three lines mean that the first one wrapped at
  // least once.
  EXPECT_GE(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 3);
}

}  // namespace
