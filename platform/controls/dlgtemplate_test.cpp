// Templates built in memory: both forms, ordinals, creation data, bounds, missing classes.
#include <cstring>

#include "dialog_fixture.h"
#include "pfi/dialog_internal.h"

using namespace dlgtest;

namespace {

// Writes a template the way a program lays one out in memory.
class Builder {
 public:
  // Low byte first, as the parser's reader expects: 0x1234 goes in as 34 12. Every other writer
  // here goes through this one, so the byte order is settled in one place.
  void w(WORD v) {
    b_.push_back(static_cast<BYTE>(v));
    b_.push_back(static_cast<BYTE>(v >> 8));
  }
  // Low word first, which with w() makes the whole value little-endian: 0x11223344 becomes 44 33
  // 22 11.
  void d(DWORD v) {
    w(static_cast<WORD>(v));
    w(static_cast<WORD>(v >> 16));
  }
  // Each byte becomes one 16-bit unit, closed by a zero word. The unsigned pointer matters: a
  // plain char of 0xE9 could sign-extend to 0xFFE9.
  void s(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) w(*p == 0xE9 ? 0x00E9 : *p);
    w(0);
  }
  // The word 0xFFFF where a string could begin tells the parser's name() that an ordinal follows
  // instead of text.
  void ord(WORD v) {
    w(0xFFFF);
    w(v);
  }
  // Pads from the start of the template, the same origin the parser's align4 counts from. A size
  // of 50 grows to 52; a size of 52 stays.
  void align() {
    while (b_.size() % 4) b_.push_back(0);
  }
  const std::vector<BYTE>& bytes() const { return b_; }
  // The pointer leads into this builder's own block, so it holds while the builder lives and until
  // the next call of tmpl().
  LPCDLGTEMPLATEA tmpl() {
    // Copied to a DWORD-aligned block, as templates are.
    mem_.assign((b_.size() + 3) / 4, 0);
    memcpy(mem_.data(), b_.data(), b_.size());
    return reinterpret_cast<LPCDLGTEMPLATEA>(mem_.data());
  }

 private:
  std::vector<BYTE> b_;
  std::vector<DWORD> mem_;
};

// An old-form template: caption "Caf\xe9", two items (a button by atom, a custom class by name
// with creation data).
Builder OldForm(DWORD dlgStyle, const char* customClass) {
  Builder t;
  // The old form begins with the style and then the extended style. The extended form has 1 and
  // 0xFFFF in its first two words, and the parser tells the two apart by that.
  t.d(dlgStyle);
  t.d(0);
  t.w(2);
  t.w(10), t.w(10), t.w(100), t.w(50);
  t.w(0);  // no menu
  t.w(0);  // the dialog class
  t.s("Caf\xe9");
  // The font fields exist only under DS_SETFONT. In the old form they are a point size and a face
  // name, with no weight or italic word between them.
  if (dlgStyle & DS_SETFONT) {
    t.w(8);
    t.s("MS Sans Serif");
  }
  t.align();
  t.d(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
  t.d(0);
  t.w(5), t.w(5), t.w(40), t.w(14), t.w(IDOK);
  t.ord(0x0080);
  t.s("OK");
  // A size of zero means no creation data, so the next item follows after alignment alone.
  t.w(0);
  t.align();
  t.d(WS_CHILD | WS_VISIBLE);
  t.d(0);
  t.w(50), t.w(5), t.w(40), t.w(14), t.w(77);
  t.s(customClass);
  t.ord(12);  // an ordinal title
  t.w(6);     // creation data: its size word and four bytes
  t.w(0xBEEF);
  t.w(0xCAFE);
  return t;
}

// CustomProc leaves what it saw at WM_CREATE in these two, where the test can read it once the
// dialog is made.
std::vector<BYTE> g_createData;
std::string g_customTitle;
LRESULT CALLBACK CustomProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    const BYTE* p = static_cast<const BYTE*>(cs->lpCreateParams);
    g_createData.clear();
    // The data starts with its own size word, low byte first, and that size counts the word
    // itself: 6 and 0 give six bytes, two of size and four of data.
    if (p) g_createData.assign(p, p + (p[0] | (p[1] << 8)));
    g_customTitle = cs->lpszName ? cs->lpszName : "";
  }
  return DefWindowProcA(h, m, wp, lp);
}

class Templates : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A static initialiser runs once per process, while SetUp runs for each test. Registering the
    // same class name again would fail.
    static bool once = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = CustomProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "DlgTestCustom";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(once);
  }
};

TEST_F(Templates, AnOldFormTemplateInMemoryMakesItsControls) {
  Builder t = OldForm(WS_POPUP | WS_CAPTION | DS_SETFONT, "DlgTestCustom");
  HWND d = CreateDialogIndirectParamA(Module(), t.tmpl(), owner_, EndOnCommand, 0);
  ASSERT_TRUE(d) << GetLastError();
  char buf[32];
  GetWindowTextA(d, buf, sizeof buf);
  EXPECT_STREQ(buf, "Caf\xe9");
  HWND ok = GetDlgItem(d, IDOK);
  ASSERT_TRUE(ok);
  GetClassNameA(ok, buf, sizeof buf);
  EXPECT_STREQ(buf, "Button");
  ASSERT_TRUE(GetDlgItem(d, 77));
  // The control receives the size word along with the data. The parser's own result, checked in
  // the next test, holds the four data bytes without it.
  EXPECT_EQ(g_createData, (std::vector<BYTE>{6, 0, 0xEF, 0xBE, 0xFE, 0xCA}));
  EXPECT_EQ(g_customTitle, "#12");
  DestroyWindow(d);
}

TEST_F(Templates, TheParserReadsBothFormsAndRefusesEveryCutShortTemplate) {
  Builder t = OldForm(WS_POPUP | DS_SETFONT, "DlgTestCustom");
  pf::ctl::DialogTemplate out;
  const auto& b = t.bytes();
  ASSERT_TRUE(pf::ctl::ParseDialogTemplate(b.data(), b.size(), out));
  EXPECT_FALSE(out.extended);
  EXPECT_EQ(out.items.size(), 2u);
  EXPECT_EQ(out.pointSize, 8);
  EXPECT_EQ(out.face, "MS Sans Serif");
  EXPECT_TRUE(out.items[0].cls.isOrdinal);
  EXPECT_EQ(out.items[0].cls.ordinal, 0x80);
  EXPECT_EQ(out.items[1].cls.text, "DlgTestCustom");
  EXPECT_EQ(out.items[1].data, (std::vector<BYTE>{0xEF, 0xBE, 0xFE, 0xCA}));
  // The template ends with its last data byte, so each shorter length cuts into some field and has
  // to be refused, with a reason given.
  for (size_t n = 0; n < b.size(); ++n) {
    std::string why;
    EXPECT_FALSE(pf::ctl::ParseDialogTemplate(b.data(), n, out, &why)) << n;
    EXPECT_FALSE(why.empty());
  }

  // The extended form of the test program's resources.
  HRSRC r = FindResourceA(Module(), MAKEINTRESOURCEA(IDD_EXT), RT_DIALOG);
  ASSERT_TRUE(r);
  auto* data = static_cast<const BYTE*>(LockResource(LoadResource(Module(), r)));
  ASSERT_TRUE(pf::ctl::ParseDialogTemplate(data, SizeofResource(Module(), r), out));
  EXPECT_TRUE(out.extended);
  EXPECT_EQ(out.weight, 700);
  EXPECT_TRUE(out.italic);
  ASSERT_EQ(out.items.size(), 3u);
  EXPECT_EQ(out.items[1].helpId, 77u);
  EXPECT_EQ(out.items[1].exStyle, static_cast<DWORD>(WS_EX_STATICEDGE));
  EXPECT_EQ(out.items[1].id, static_cast<DWORD>(IDC_APPLY));
}

TEST_F(Templates, AMissingClassFailsTheDialogUnlessNoFailCreate) {
  Builder bad = OldForm(WS_POPUP, "NoSuchClassAnywhere");
  EXPECT_FALSE(CreateDialogIndirectParamA(Module(), bad.tmpl(), owner_, EndOnCommand, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // The same template with DS_NOFAILCREATE: the dialog is made with its button, and just the
  // control of the unknown class is left out.
  Builder lenient = OldForm(WS_POPUP | DS_NOFAILCREATE, "NoSuchClassAnywhere");
  HWND d = CreateDialogIndirectParamA(Module(), lenient.tmpl(), owner_, EndOnCommand, 0);
  ASSERT_TRUE(d);
  EXPECT_TRUE(GetDlgItem(d, IDOK));
  EXPECT_FALSE(GetDlgItem(d, 77));
  DestroyWindow(d);
}

TEST_F(Templates, ModalDialogsComeFromMemoryTooAndMatchOnTheirCaption) {
  Builder t = OldForm(WS_POPUP | WS_CAPTION | DS_SETFONT, "DlgTestCustom");
  // The answer is arranged first because the modal call on the next line does not return until the
  // dialog has ended.
  pf::uidriver::AnswerDialog("Caf\xe9", [](HWND d) { pf::uidriver::ClickItem(d, IDOK); });
  EXPECT_EQ(DialogBoxIndirectParamA(Module(), t.tmpl(), owner_, EndOnCommand, 0), IDOK);
}

}  // namespace

namespace {

TEST_F(Templates, DialogStylesPlaceAndMarkTheWindow) {
  POINT o{0, 0};
  ClientToScreen(owner_, &o);
  struct Case {
    DWORD style;
    bool relative;  // placed from the owner's client origin
    DWORD exWanted;
  } cases[] = {
      {WS_POPUP, true, 0},
      {WS_POPUP | DS_ABSALIGN, false, 0},
      {WS_POPUP | DS_MODALFRAME, true, WS_EX_DLGMODALFRAME},
      {WS_POPUP | DS_SYSMODAL, true, WS_EX_TOPMOST},
      {WS_POPUP | DS_CONTEXTHELP, true, WS_EX_CONTEXTHELP},
  };
  for (const Case& c : cases) {
    Builder t = OldForm(c.style, "DlgTestCustom");
    HWND d = CreateDialogIndirectParamA(Module(), t.tmpl(), owner_, EndOnCommand, 0);
    ASSERT_TRUE(d) << c.style;
    // OldForm places the dialog at 10, 10 in dialog units. MapDialogRect turns that into pixels
    // for the dialog's font, to which the owner's client origin is added unless the style is
    // DS_ABSALIGN.
    RECT r{10, 10, 0, 0};
    MapDialogRect(d, &r);
    RECT wr;
    GetWindowRect(d, &wr);
    EXPECT_EQ(wr.left, r.left + (c.relative ? o.x : 0)) << c.style;
    EXPECT_EQ(wr.top, r.top + (c.relative ? o.y : 0)) << c.style;
    // Masked, so other extended styles the window may carry do not disturb the comparison.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(d, GWL_EXSTYLE)) & c.exWanted, c.exWanted) << c.style;
    DestroyWindow(d);
  }
}

}  // namespace
