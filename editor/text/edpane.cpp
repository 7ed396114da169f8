// The edit pane: the child window that shows one edit buffer (see edpane.h).
#include "edpane.h"
#include "panetext.h"

#include <algorithm>
#include <map>
#include <vector>

#include "apphost.h"
#include "colors.h"
#include "dbgutil.h"
#include "editprompt.h"
#include "edmarkers.h"
#include "edmatch.h"
#include "edpanehelp.h"
#include "edpdrag.h"
#include "linesrv.h"

namespace edpane_local {

// Shows an edit buffer in a child window and turns window messages into motions, edits, block
// marks and painting. WndProc hands messages to OnMessage; the commands change m_state, gather
// repaint needs in m_flags and mostly finish in CommonEnding, which starts a new undo group and
// calls Update to scroll, repaint and clear the flags. Paint formats the lines in view and DrawRow
// draws them as runs of equal attributes. The panes form one linked list and share fonts, colours,
// overwrite mode and scroll state, and changes in a buffer reach its other panes by walking that
// list.
constexpr char kPaneClass[] = "cEditPane";

// Cell sizes and fonts shared by the panes. Clearing ready makes the next EnsureGeometry set them
// up again; the initial numbers serve when no font can be had. caretHeight follows the caret shape
// and is rewritten whenever a caret is created.
struct sGeometry {
  HFONT font = nullptr;
  int charWidth = 8;
  int lineHeight = 16;
  int leftMargin = 16;
  int caretHeight = 16;
  bool ready = false;
  // The variants of the text font: bold toggled, italic toggled, both (the text font itself when
  // one cannot be made).
  HFONT styled[3] = {};
  // Whether the text font was made here (the stock font is not deleted).
  bool ownFont = false;
  // The text font's bold (bit 0) and italic (bit 1).
  int baseStyle = 0;
  // Every column the character width apart, while styled fonts of other widths are in use.
  bool advanceTable = false;
};
sGeometry g_geo;
// The text font the display is asked for; none: the system's ANSI fixed font.
LOGFONTA g_textLog{};
bool g_haveTextLog = false;
std::function<bool(LOGFONTA*)> g_textFontSource;
// One word per text kind: bit 0 bold, bit 1 italic, relative to the text font. Values above 3 name
// no font and leave the selected one in place.
uint32_t g_styles[kEditStyleCount] = {};
// Set when the display starts, until the first pane takes the scheme's words again.
bool g_schemePending = false;
// The highlighted line and the pane it was set for.
const sLineRec* g_highlighted = nullptr;
// Kept beside the line so that the pair can be dropped when this pane lets go of its buffer; the
// line pointer would otherwise outlive the record it names.
cEditPane* g_highlightPane = nullptr;

// Indexed by the kEdCol constants. An entry of kEditColourUnset means the kind has no colour of
// its own, and drawing falls back to the plain text or background colour.
COLORREF g_colours[kEditColourCount] = {
    RGB(128, 128, 128), RGB(255, 255, 255), RGB(192, 192, 192), RGB(0, 0, 0),     RGB(255, 255, 255), RGB(0, 0, 0),
    RGB(255, 0, 0),     RGB(128, 0, 0),     RGB(0, 0, 128),     kEditColourUnset,  RGB(128, 0, 0),     RGB(0, 0, 128),
    RGB(0, 0, 0),       RGB(192, 192, 192), RGB(255, 255, 255), RGB(128, 128, 128), RGB(255, 255, 255), RGB(128, 128, 128)};

// Head of the list linked through m_next. New panes go to its end, so the order is that of
// creation, and the numbers in pane titles follow it.
cEditPane* g_first = nullptr;
cEditPane* g_current = nullptr;
bool g_registered = false;
bool g_builtInKeys = false;
std::function<void(const cEditPane*, const sEditPaintRun&)> g_recorder;
std::function<void(cEditPane*)> g_dragScrollHook;
std::function<void(char)> g_typedKeyRecorder;
cEditPane::MarginPainter g_marginPainter;
cEditPane::ExecutionLineTest g_executionLine;
cEditPane::MessageTracker g_messageTracker;
// The attribute bit of the debugger's execution line, and its colours.
constexpr uint8_t kAttrExecutionLine = 0x40;
constexpr int kEdColExecutionLineText = 16;
constexpr int kEdColExecutionLineBackground = 17;
cEditPane::TextDragRunner g_textDrag;

// Editor-wide motion state: the column a run of vertical motions keeps, the scroll step of held
// line motions, and the command flags of the running and the previous command (bit 0: vertical).
int32_t g_rememberedColumn = -1;
int32_t g_scrollStep = 1;
bool g_scrolled = false;
uint32_t g_cmdFlags = 0;
uint32_t g_prevCmdFlags = 0;
bool g_overwrite = false;

sEditPaneOptions g_options;
// Tabs drawn as the font's tab glyph (editor-wide).
bool g_tabsVisible = false;
// Open suspensions per buffer; an entry exists from the first SuspendPanesOf to the matching last
// ResumePanesOf.
std::map<const cEditBuffer*, int> g_suspended;

// The steps of drag selection's automatic scrolling (a test looks at each).
constexpr ULONGLONG kDragScrollDoubling = 1600;

void DeleteFonts() {
  for (HFONT& f : g_geo.styled) {
    // A slot holds the text font itself when its variant could not be made. Skipping those keeps
    // the text font from being deleted here and again below, and keeps a stock font from being
    // deleted at all.
    if (f && f != g_geo.font) DeleteObject(f);
    f = nullptr;
  }
  if (g_geo.font && g_geo.ownFont) DeleteObject(g_geo.font);
  g_geo.font = nullptr;
  g_geo.ownFont = false;
}

// The text font (the one asked for, else the stock ANSI fixed font), its three variants, and the
// cell geometry they give; the geometry stays as it was when no font can be had.
void SetUpFonts() {
  if (g_textFontSource) g_haveTextLog = g_textFontSource(&g_textLog);
  LOGFONTA base{};
  HFONT font = g_haveTextLog ? CreateFontIndirectA(&g_textLog) : nullptr;
  bool own = font != nullptr;
  if (font) {
    base = g_textLog;
  } else {
    font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    if (!font || !GetObjectA(font, sizeof base, &base)) font = nullptr;
  }
  if (!font) {
    AssertionFailed("Failed to get text editor font.", "edpane", __LINE__);
    return;
  }
  // The old fonts go only once a new one is in hand; the early return above leaves the previous
  // font and cell sizes usable.
  DeleteFonts();
  g_geo.font = font;
  g_geo.ownFont = own;
  g_geo.baseStyle = (base.lfWeight >= FW_BOLD ? 1 : 0) | (base.lfItalic ? 2 : 0);
  // The two bits of t say which property is toggled against the text font, and the result lands in
  // slot t - 1. With a bold text font t = 1 therefore makes a normal weight, and t = 3 a normal
  // weight with the slant switched as well.
  for (int t = 1; t <= 3; ++t) {
    LOGFONTA variant = base;
    if (t & 1) variant.lfWeight = base.lfWeight >= FW_BOLD ? FW_NORMAL : FW_BOLD;
    if (t & 2) variant.lfItalic = base.lfItalic ? 0 : 1;
    HFONT made = CreateFontIndirectA(&variant);
    g_geo.styled[t - 1] = made ? made : font;
  }
  HDC dc = GetDC(nullptr);
  // Measures one font and puts the previous one back into the screen DC; zero sizes count as
  // failure, because widths and heights are divided by later.
  auto metrics = [&](HFONT f, TEXTMETRICA* tm) {
    HGDIOBJ old = SelectObject(dc, f);
    bool ok = GetTextMetricsA(dc, tm) && tm->tmAveCharWidth > 0 && tm->tmHeight > 0;
    SelectObject(dc, old);
    return ok;
  };
  TEXTMETRICA tm{};
  if (metrics(font, &tm)) {
    g_geo.charWidth = tm.tmAveCharWidth;
    g_geo.lineHeight = tm.tmHeight;
  } else {
    AssertionFailed("Failed to get text editor font.", "edpane", __LINE__);
  }
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  // Keeps the margin between a third of a scroll arrow's width and the full width, following the
  // line height in between. With an arrow of 17, a height of 16 gives 16 and a height of 30 gives
  // 17.
  g_geo.leftMargin = std::max(arrow / 3, std::min(arrow, g_geo.lineHeight));
  // Styled fonts in use: the cells take the mean size of the fonts used, every column the same.
  g_geo.advanceTable = false;
  bool anyBold = false, anyItalic = false, anyBoth = false, anyStyle = false;
  for (uint32_t st : g_styles) {
    anyStyle = anyStyle || st != 0;
    anyBold = anyBold || (st <= 3 && (st & 1));
    anyItalic = anyItalic || (st <= 3 && (st & 2));
    anyBoth = anyBoth || st == 3;
  }
  if (anyStyle) {
    // The text font counts once and each variant in use adds its size. Widths 8 and 9 give 17 / 2
    // = 8, so the cell matches neither font exactly, and advanceTable makes DrawRow force the
    // spacing.
    int count = 1, widths = g_geo.charWidth, heights = g_geo.lineHeight;
    auto add = [&](bool used, HFONT f) {
      TEXTMETRICA more{};
      if (!used || f == font || !metrics(f, &more)) return;
      ++count;
      widths += more.tmAveCharWidth;
      heights += more.tmHeight;
    };
    add(anyBold, g_geo.styled[0]);
    add(anyItalic, g_geo.styled[1]);
    add(anyBoth, g_geo.styled[2]);
    if (count > 1) {
      g_geo.charWidth = widths / count;
      g_geo.lineHeight = heights / count;
      g_geo.advanceTable = true;
    }
  }
  ReleaseDC(nullptr, dc);
  g_geo.caretHeight = g_geo.lineHeight;
}

void EnsureGeometry() {
  if (g_geo.ready) return;
  // Set before the fonts are made, so a failed set-up is not tried again on each query; it runs
  // again once something clears the flag.
  g_geo.ready = true;
  SetUpFonts();
}

// The font a style selects: 0 the text font, 1-3 its variants; -1 (no change) for other values.
int FontOfStyle(uint32_t style) { return style <= 3 ? static_cast<int>(style) : -1; }
// Fonts 1 to 3 sit in slots 0 to 2. Both 0 and the "no change" value -1 give the text font here,
// so callers wanting the selected font kept must test for -1 first.
HFONT FontHandle(int font) { return font <= 0 ? g_geo.font : g_geo.styled[font - 1]; }

// Unlike MotionWordChar this also takes '$'. Double-click selection uses this set, while the word
// motions and SelectWord use the narrower one.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// The display column of a byte offset of a line (past the end each byte counts one column).
int32_t ColumnOf(const sLineRec* line, uint16_t offset, uint32_t tabSize) {
  if (!line) return offset;
  if (tabSize < 1) tabSize = 1;
  int32_t col = 0;
  uint16_t i = 0;
  for (; i < offset && i < line->used; ++i) col = line->text[i] == '\t' ? col + tabSize - col % tabSize : col + 1;
  return col + (offset > line->used ? offset - line->used : 0);
}

// Names a run for the paint recorder. The low five bits of an attribute hold the text kind and the
// higher ones are flags, of which the selection wins over the kind.
const char* KindName(uint8_t attr) {
  if (attr & kAttrSelected) return "Selected";
  switch (attr & 0x1f) {
    case kAttrBlockComment:
    case kAttrLineComment: return "Comment";
    case kAttrPreprocessor: return "Preprocessor";
    case kAttrKeyword: return "Keyword";
    case kAttrCustomKeyword: return "CustomKeyword";
    case kAttrString: return "String";
    default: return "Text";
  }
}

COLORREF Or(COLORREF c, COLORREF fallback) { return c == kEditColourUnset ? fallback : c; }
bool IsSet(int colour) { return g_colours[colour] != kEditColourUnset; }

// Whether the display shows a text kind apart: its style changes the font, or its colour is set
// and differs from the text's.
bool KindShown(int colour, int style) {
  return g_styles[style] != 0 || (IsSet(colour) && g_colours[colour] != g_colours[kEdColText]);
}

// Whether the cursor line of the current pane is drawn apart.
bool CurrentLineShown() { return g_styles[kEdStyleCurrentLine] != 0 || IsSet(kEdColCurrentLine); }

// The colours and font of a run's attributes (font -1: the font selected stays); `highlighted`
// for the highlighted line drawn by the current pane.
void ColoursOf(uint8_t attr, bool highlighted, COLORREF* fore, COLORREF* back, int* font) {
  // The layers are applied in a fixed order, later ones winning: text kind, current line,
  // execution line, selection, and finally the error colour of a highlighted line. An unset text
  // colour is carried to the end, where Or replaces it by the plain one.
  COLORREF text = kEditColourUnset, bg = g_colours[kEdColBackground];
  *font = 0;
  int colour = -1, style = -1;
  switch (attr & 0x1f) {
    case kAttrBlockComment:
    case kAttrLineComment: colour = kEdColComment, style = kEdStyleComment; break;
    case kAttrPreprocessor: colour = kEdColPreprocessor, style = kEdStylePreprocessor; break;
    case kAttrKeyword: colour = kEdColKeyword, style = kEdStyleKeyword; break;
    case kAttrCustomKeyword: colour = kEdColCustomKeyword, style = kEdStyleCustomKeyword; break;
    default: break;
  }
  if (colour >= 0) {
    text = g_colours[colour];
    *font = FontOfStyle(g_styles[style]);
  }
  if (attr & kAttrCurrentLine) {
    if (IsSet(kEdColCurrentLine)) text = g_colours[kEdColCurrentLine];
    if (g_styles[kEdStyleCurrentLine] != 0) *font = FontOfStyle(g_styles[kEdStyleCurrentLine]);
  }
  if (attr & kAttrExecutionLine) {
    // On the line that is both current and executing, the text colour is left to the current line
    // while the background still shows the execution point.
    if (IsSet(kEdColExecutionLineText) && !(attr & kAttrCurrentLine)) text = g_colours[kEdColExecutionLineText];
    if (IsSet(kEdColExecutionLineBackground)) bg = g_colours[kEdColExecutionLineBackground];
  }
  if (attr & kAttrSelected) {
    // Selection replaces the two colours but not the font, so a selected bold keyword stays bold.
    text = g_colours[kEdColSelectedText];
    bg = g_colours[kEdColSelectedBackground];
  }
  *fore = Or(text, g_colours[kEdColText]);
  *back = Or(bg, g_colours[kEdColBackground]);
  if (highlighted && IsSet(kEdColError)) *fore = g_colours[kEdColError];
}

// The words of an application interface that hands them all out at once: the colour scheme
// (interface 6) and its font styles (interface 7). Without the interface they stay.
template <class tInterface, class tWord, size_t n>
void LoadWords(uint16_t id, tWord (&into)[n]) {
  auto* source = static_cast<tInterface*>(GetAppInterface(id));
  if (!source) return;
  // The words are fetched into a local array and copied after the interface is released; without
  // the interface the function has returned above and the old words remain.
  tWord words[n];
  source->GetAll(words);
  source->Release();
  std::copy(std::begin(words), std::end(words), into);
}
void LoadSchemeColours() { LoadWords<iColorScheme>(kIidColorScheme, g_colours); }
void LoadSchemeStyles() { LoadWords<iFontStyles>(kIidFontStyles, g_styles); }

}  // namespace edpane_local

sEditPaneOptions& EditPaneOptions() { return edpane_local::g_options; }

void cEditPane::ToggleTabsVisible() {
  edpane_local::g_tabsVisible = !edpane_local::g_tabsVisible;
  ShowStatusMessage(edpane_local::g_tabsVisible ? "Tabs are visible" : "Tabs are not visible");
  // A null buffer makes FirstPaneOf and NextPaneOf match any pane, so this loop covers the whole
  // list.
  for (cEditPane* p = FirstPaneOf(nullptr); p; p = NextPaneOf(p, nullptr)) {
    p->m_flags |= kRepNow;
    if (p->m_hwnd) InvalidateRect(p->m_hwnd, nullptr, FALSE);
    p->Update();
  }
}

bool cEditPane::TabsVisible() { return edpane_local::g_tabsVisible; }

void SetEditColours(const COLORREF (&colours)[kEditColourCount]) {
  std::copy(std::begin(colours), std::end(colours), edpane_local::g_colours);
  cEditPane::DisplayOptionsChanged(0);
}

COLORREF EditColour(int index) {
  return index >= 0 && index < kEditColourCount ? edpane_local::g_colours[index] : kEditColourUnset;
}

void SetEditStyles(const uint32_t (&styles)[kEditStyleCount]) {
  std::copy(std::begin(styles), std::end(styles), edpane_local::g_styles);
  // Styles may bring in fonts of other widths, so the cell geometry is built again. SetEditColours
  // has no such step, as colours do not affect sizes.
  edpane_local::g_geo.ready = false;
  cEditPane::DisplayOptionsChanged(0);
}

uint32_t EditStyle(int index) { return index >= 0 && index < kEditStyleCount ? edpane_local::g_styles[index] : 0; }

void cEditPane::StartDisplay() {
  edpane_local::g_schemePending = true;
  edpane_local::LoadSchemeColours();
  edpane_local::LoadSchemeStyles();
  edpane_local::g_geo.ready = false;
  DisplayOptionsChanged(0);
}

void cEditPane::DisplayOptionsChanged(uint32_t bits) {
  using namespace edpane_local;
  // Bits 0 and 1 ask for the scheme's colours again, bits 2 and 3 for its styles. Callers that
  // have just set words or a font themselves pass 0, so their values are not overwritten by the
  // scheme.
  if (bits & 3) LoadSchemeColours();
  if (bits & 0xc) {
    LoadSchemeStyles();
    g_geo.ready = false;
  }
  EnsureGeometry();
  for (cEditPane* p = g_first; p; p = NextPaneOf(p, nullptr)) {
    if (!p->m_hwnd) continue;
    p->ComputeGeometry();
    if (p->m_hasCaret) {
      // The caret's size comes from the cell, so an existing caret is destroyed and made anew
      // after the geometry has changed.
      DestroyCaret();
      p->m_hasCaret = false;
      p->CreatePaneCaret();
    }
    p->m_flags |= kRepVScroll | kRepHScroll;
    p->UpdateScrollBars();
    p->Invalidate(4, false, false, false);
  }
}

void cEditPane::SetTextFont(const LOGFONTA* font) {
  edpane_local::g_haveTextLog = font != nullptr;
  if (font) edpane_local::g_textLog = *font;
  edpane_local::g_geo.ready = false;
  DisplayOptionsChanged(0);
}

void cEditPane::SetTextFontSource(std::function<bool(LOGFONTA*)> source) {
  edpane_local::g_textFontSource = std::move(source);
  // Nothing is redrawn here: the source is first asked when the geometry is next needed.
  // TextFontChanged is the call that also repaints the panes.
  edpane_local::g_geo.ready = false;
}

void cEditPane::TextFontChanged() {
  edpane_local::g_geo.ready = false;
  DisplayOptionsChanged(0);
}

HFONT cEditPane::TextFont() {
  edpane_local::EnsureGeometry();
  return edpane_local::g_geo.font;
}

void cEditPane::SetHighlightedLine(cEditPane* pane) {
  using namespace edpane_local;
  sLineRec* line = pane && pane->m_buffer ? pane->m_buffer->Lines().LineAt(pane->m_state.cursorLine) : nullptr;
  // Setting the same line in the same pane again returns early and causes no repaint. Otherwise
  // the former highlight is cleared first, which redraws the pane that showed it.
  if (!line || (g_highlighted == line && g_highlightPane == pane)) return;
  ClearHighlightedLine();
  g_highlighted = line;
  g_highlightPane = pane;
  if (pane->m_hwnd && IsWindowVisible(pane->m_hwnd)) pane->Invalidate(2, false, false, true);
}

void cEditPane::ClearHighlightedLine() {
  using namespace edpane_local;
  if (!g_highlighted) return;
  cEditPane* pane = g_highlightPane;
  // Both globals are reset before the repaint, since DrawRow compares lines with g_highlighted and
  // would draw the old highlight once more.
  g_highlighted = nullptr;
  g_highlightPane = nullptr;
  if (!pane || !pane->m_hwnd) return;
  if (IsWindowVisible(pane->m_hwnd)) InvalidateRect(pane->m_hwnd, nullptr, FALSE);
  pane->Update();
}

const sLineRec* cEditPane::HighlightedLine() { return edpane_local::g_highlighted; }

int cEditPane::CharWidth() {
  edpane_local::EnsureGeometry();
  return edpane_local::g_geo.charWidth;
}
int cEditPane::LineHeight() {
  edpane_local::EnsureGeometry();
  return edpane_local::g_geo.lineHeight;
}
int cEditPane::LeftMargin() {
  edpane_local::EnsureGeometry();
  return edpane_local::g_geo.leftMargin;
}

void cEditPane::SetPaintRecorder(std::function<void(const cEditPane*, const sEditPaintRun&)> recorder) {
  edpane_local::g_recorder = std::move(recorder);
}
void cEditPane::SetDragScrollHook(std::function<void(cEditPane*)> hook) {
  edpane_local::g_dragScrollHook = std::move(hook);
}
void cEditPane::SetTypedKeyRecorder(std::function<void(char)> recorder) {
  edpane_local::g_typedKeyRecorder = std::move(recorder);
}
void cEditPane::SetMarginPainter(MarginPainter painter) { edpane_local::g_marginPainter = std::move(painter); }
void cEditPane::SetExecutionLineTest(ExecutionLineTest test) { edpane_local::g_executionLine = std::move(test); }
void cEditPane::SetMessageTracker(MessageTracker tracker) { edpane_local::g_messageTracker = std::move(tracker); }
void cEditPane::SetTextDragRunner(TextDragRunner runner) { edpane_local::g_textDrag = std::move(runner); }
void cEditPane::UseBuiltInKeys(bool on) { edpane_local::g_builtInKeys = on; }
bool cEditPane::Overwriting() { return edpane_local::g_overwrite; }
cEditPane* cEditPane::Current() { return edpane_local::g_current; }

std::string cEditPane::CurrentFileName() {
  cEditPane* pane = edpane_local::g_current;
  if (!pane || !pane->m_buffer || pane->m_buffer->Member().IsMember()) return std::string();
  return pane->m_buffer->Path();
}

// ---- construction, buffers, titles ----

cEditPane::cEditPane(iEditPaneView* view, cEditBuffer* buffer, HWND parent) : m_view(view) {
  using namespace edpane_local;
  // The application reads the scheme's words from the options file after the display started:
  // the first pane takes them.
  if (g_schemePending) {
    // Cleared before loading, so the scheme is read once per display start, by the first pane made
    // after it.
    g_schemePending = false;
    LoadSchemeColours();
    LoadSchemeStyles();
    g_geo.ready = false;
  }
  EnsureGeometry();
  // Appended to the editor-wide pane list.
  cEditPane** tail = &g_first;
  while (*tail) tail = &(*tail)->m_next;
  *tail = this;
  // The window class is registered by the first pane and shared by the rest. CS_DBLCLKS is needed
  // for the WM_LBUTTONDBLCLK messages that OnMessage turns into word and line selection.
  if (!g_registered) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &cEditPane::WndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    wc.lpszClassName = kPaneClass;
    RegisterClassA(&wc);
    g_registered = true;
  }
  // The buffer is attached before the window exists, because the window's title is taken from it;
  // SetBuffer skips its window work while m_hwnd is null.
  if (!buffer) AssertionFailed("edit pane without a buffer", "edpane", __LINE__);
  else SetBuffer(buffer);
  DWORD style = WS_CHILD | WS_VSCROLL | (g_options.showHScrollBar ? WS_HSCROLL : 0);
  // Passing this as the creation parameter lets WndProc link the window to the pane in
  // WM_NCCREATE, so m_hwnd is already set for the messages sent during the creation itself.
  m_hwnd = CreateWindowExA(0, kPaneClass, Title().c_str(), style, 0, 0, 0, 0, parent, nullptr,
                           GetModuleHandleA(nullptr), this);
  m_help = cEditPaneHelpClient::Create(this);
  edpdrag::RegisterPane(this);
  Invalidate(4, true, false, false);
  UpdateScrollBars();
  // The buffer's panes are numbered anew in their titles.
  UpdatePaneTitles(m_buffer);
}

cEditPane::~cEditPane() {
  using namespace edpane_local;
  edpdrag::UnregisterPane(this);
  // The window goes while the members are still intact, since destroying it sends messages back to
  // this pane. WM_NCDESTROY then clears m_hwnd and cuts the link.
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  if (m_help) {
    m_help->Detach();
    m_help->Release();
  }
  // Remembered for renumbering the titles, as ReleaseBuffer clears m_buffer. If no pane is left on
  // it, UpdatePaneTitles only compares the pointer and returns, so the buffer need not exist any
  // more by then.
  cEditBuffer* shown = m_orphaned ? nullptr : m_buffer;
  ReleaseBuffer(true);
  if (g_current == this) g_current = nullptr;
  // Walks the links themselves rather than the panes, so removing the head needs no case of its
  // own.
  for (cEditPane** p = &g_first; *p; p = &(*p)->m_next) {
    if (*p == this) {
      *p = m_next;
      break;
    }
  }
  // The panes left on the buffer are numbered anew.
  if (shown) UpdatePaneTitles(shown);
}

bool cEditPane::SetBuffer(cEditBuffer* buffer) {
  if (!buffer) {
    AssertionFailed("SetBuffer without a buffer", "edpane", __LINE__);
    return false;
  }
  if (m_hwnd) ShowStatusMessage("");
  // Setting the buffer already shown refreshes the title and status but keeps the cursor and
  // scroll position; the code below would reset them.
  if (buffer == m_buffer) {
    UpdateTitle(true);
    ComputeStatusBits(false);
    return true;
  }
  ReleaseBuffer(true);
  m_buffer = buffer;
  // Paired with PaneDetached in ReleaseBuffer. The buffer's count of hooked panes is what
  // OnBufferNotice checks when a buffer is destroyed.
  buffer->PaneAttached();
  // A buffer shared by file keeps one reference for each pane that shows it.
  m_ownsReference = !buffer->Path().empty() && linesrv::FindBuffer(buffer->Path()) == buffer;
  if (m_ownsReference) linesrv::AddRefBuffer(buffer);
  // Cursor, selection and scroll position belong to the former text, so they start afresh with the
  // new one.
  m_state = cEditPaneState{};
  m_topLine = 0;
  m_leftColumn = 0;
  if (m_hwnd) {
    ComputeGeometry();
    UpdateTitle(true);
  }
  m_flags |= kRepAll;
  // The buffer's first pane lets it make its debugger source link.
  if (PaneCountOf(m_buffer) == 1) edmarkers::RebuildSourceLink(m_buffer);
  ComputeStatusBits(false);
  if (m_hwnd) {
    UpdateStatusFields(false);
    // The new text shows at once, from its start.
    InvalidateRect(m_hwnd, nullptr, TRUE);
    Update();
  }
  return true;
}

void cEditPane::TakeSharedReference() {
  if (m_ownsReference || !m_buffer || m_buffer->Path().empty() || linesrv::FindBuffer(m_buffer->Path()) != m_buffer)
    return;
  // The test of m_ownsReference above makes repeated calls harmless: a pane holds at most one
  // reference on its buffer, which ReleaseBuffer gives back.
  linesrv::AddRefBuffer(m_buffer);
  m_ownsReference = true;
}

cEditBuffer* cEditPane::ReleaseBuffer(bool keep) {
  // The highlighted line is a record of the buffer being released, so the pointer is dropped
  // before the buffer can go.
  if (edpane_local::g_highlightPane == this) {
    edpane_local::g_highlighted = nullptr;
    edpane_local::g_highlightPane = nullptr;
  }
  if (!m_buffer) return nullptr;
  if (m_hwnd) ShowStatusMessage("");
  cEditBuffer* buffer = m_buffer;
  m_state = cEditPaneState{};
  m_topLine = 0;
  // Cleared before the buffer is told, so that notices sent during the detaching or the release no
  // longer find this pane through FirstPaneOf. The local copy serves the remaining calls.
  m_buffer = nullptr;
  buffer->PaneDetached();
  if (m_ownsReference) {
    // Letting go to attach the same buffer again must not close it in between.
    if (keep) linesrv::ReleaseBuffer(buffer);
    else linesrv::ReleaseKeepOpen(buffer);
  }
  m_ownsReference = false;
  // With keep false the caller gets the buffer back, still open, to attach it elsewhere; with keep
  // true there is nothing to hand over.
  return keep ? nullptr : buffer;
}

std::string cEditPane::Title() const {
  if (!m_buffer) return std::string();
  // A member buffer is named by its member even when it has a path; after that come the path, the
  // untitled name and the fallback.
  if (m_buffer->Member().IsMember()) return m_buffer->Member().Title();
  if (!m_buffer->Path().empty()) return m_buffer->Path();
  if (m_buffer->UntitledNumber()) return m_buffer->UntitledName();
  // A buffer without a name (the text of a class frame's source pane, say).
  return "Source";
}

void cEditPane::UpdateTitle(bool propagate) {
  if (!m_buffer) return;
  if (!propagate) {
    if (m_hwnd) SetWindowTextA(m_hwnd, Title().c_str());
    return;
  }
  UpdatePaneTitles(m_buffer);
}

void cEditPane::UpdatePaneTitles(cEditBuffer* buffer) {
  if (!buffer) return;
  const int count = PaneCountOf(buffer);
  if (count <= 0) return;
  // Numbered from 1 in pane order while the buffer shows in more than one pane.
  int number = 0;
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) {
    ++number;
    std::string title = p->Title();
    if (p->m_hwnd) SetWindowTextA(p->m_hwnd, title.c_str());
    // The number goes to the view's title and not into the window text. A second pane on a.cpp
    // keeps "a.cpp" as its window text while its view shows "a.cpp: 2"; with one pane no number
    // appears.
    if (count > 1) title += ": " + std::to_string(number);
    p->ShowStatusMessage("");
    if (p->m_view) p->m_view->SetPaneTitle(title);
  }
}

void cEditPane::MakeCurrent() { edpane_local::g_current = this; }

cEditPane* cEditPane::FirstPaneOf(cEditBuffer* buffer) {
  for (cEditPane* p = edpane_local::g_first; p; p = p->m_next)
    if (!buffer || p->m_buffer == buffer) return p;
  return nullptr;
}

cEditPane* cEditPane::NextPaneOf(const cEditPane* pane, cEditBuffer* buffer) {
  for (cEditPane* p = pane ? pane->m_next : nullptr; p; p = p->m_next)
    if (!buffer || p->m_buffer == buffer) return p;
  return nullptr;
}

int cEditPane::PaneCountOf(cEditBuffer* buffer) {
  int n = 0;
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) ++n;
  return n;
}

void cEditPane::OrphanPanesOf(cEditBuffer* buffer) {
  // NextPaneOf goes on from p's own link, so clearing p's buffer inside the loop does not end the
  // walk early.
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) {
    p->m_buffer = nullptr;
    p->m_ownsReference = false;
    p->m_orphaned = true;
  }
}

// ---- the buffers' window hook ----

namespace edpane_local {

constexpr const char* kHookSource = "ebwinh";

// Every buffer's notices come to the panes' hook.
struct sHookInstall {
  // Runs during static initialization, which puts the hook in place before the program's main code
  // opens a buffer.
  sHookInstall() { cEditBuffer::SetNoticeSink(&cEditPane::OnBufferNotice); }
} g_hookInstall;

}  // namespace edpane_local

void cEditPane::OnBufferNotice(cEditBuffer* buffer, int code) {
  using namespace edpane_local;
  cEditPane* first = FirstPaneOf(buffer);
  switch (code) {
    case cEditBuffer::kNoticeTerminate: {
      // The buffer is about to vanish, so its panes must drop their pointers whatever the count
      // says. A count above zero is reported; a pane found in spite of a zero count is orphaned
      // silently.
      const int count = buffer->HookedPanes();
      if (count != 0) AssertionFailed("Buffer destroyed while panes show it", kHookSource, __LINE__);
      if (count >= 1) {
        LogMessage("A buffer hooked to a window was destroyed", kHookSource, __LINE__);
        OrphanPanesOf(buffer);
      } else if (first) {
        // The count lost track of a pane: it must not keep the buffer either.
        OrphanPanesOf(buffer);
      }
      return;
    }
    case cEditBuffer::kNoticeLinesTrimmed: RefreshPanesAfterChange(buffer); return;
    case cEditBuffer::kNoticeReadOnlySet:
    case cEditBuffer::kNoticeReadOnlyCleared:
    case cEditBuffer::kNoticeModifiedSet:
    case cEditBuffer::kNoticeModifiedCleared:
    case cEditBuffer::kNoticeLockedSet:
    case cEditBuffer::kNoticeLockedCleared:
      if (!first) return;
      // The first pane computes the bits for itself and passes the request on to the others; the
      // loop below then shows them in the panes' status fields.
      first->ComputeStatusBits(true);
      for (cEditPane* p = first; p; p = NextPaneOf(p, buffer)) p->UpdateStatusFields(false);
      return;
    case cEditBuffer::kNoticeSpecChanged:
      if (buffer->HookedPanes() > 0) UpdatePaneTitles(buffer);
      // The new name may bring other tab stops.
      for (cEditPane* p = first; p; p = NextPaneOf(p, buffer)) p->Invalidate(4, false, false, false);
      return;
    case cEditBuffer::kNoticeReloadBegins:
      // The undo records describe the old contents and would not fit the new ones. The positions
      // are saved next, and from then on the panes ignore most messages until the reload ends.
      buffer->Lines().Undo().Clear();
      if (first) first->SavePositionForReload(true, true);
      return;
    case cEditBuffer::kNoticeReloadEnds:
      if (!first) return;
      // Restored at once rather than deferred, because the new lines are already in place when
      // this notice comes.
      first->RestorePosition(true, false);
      first->Invalidate(4, false, true, false);
      first->ComputeStatusBits(true);
      for (cEditPane* p = first; p; p = NextPaneOf(p, buffer)) p->UpdateStatusFields(false);
      return;
    case cEditBuffer::kNoticeLoaded:
      for (cEditPane* p = first; p; p = NextPaneOf(p, buffer)) p->ReattachBuffer();
      return;
    default: return;  // 9, 10, 11, 14 and the others change nothing in the panes
  }
}

void cEditPane::ReattachBuffer() {
  if (!m_buffer) return;
  m_buffer->PaneAttached();
  m_state = cEditPaneState{};
  m_topLine = 0;
  m_leftColumn = 0;
  m_flags |= kRepAll;
  ComputeStatusBits(false);
  if (m_hwnd) {
    UpdateStatusFields(false);
    InvalidateRect(m_hwnd, nullptr, TRUE);
  }
}

void cEditPane::RefreshPanesAfterChange(cEditBuffer* buffer) {
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) {
    // Trimmed lines may have become shorter than the cursor's offset, so the cursor is clamped
    // before its column is worked out again. The repaint is left to a later Update.
    p->ClampCursor();
    p->m_state.cursorDisplayCol = p->CursorColumn();
    p->m_flags |= kRepCursorIntoView | kRepLater;
    if (p->m_hwnd) InvalidateRect(p->m_hwnd, nullptr, FALSE);
    p->PlaceCaret();
  }
}

void cEditPane::MarkPanesForRepaint(cEditBuffer* buffer) {
  if (PaneCountOf(buffer) <= 1) return;
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) {
    p->m_flags |= kRepCursorLine | kRepStatus | kRepVScroll | kRepLater;
    if (p->m_hwnd) InvalidateRect(p->m_hwnd, nullptr, FALSE);
  }
}

void cEditPane::RefreshReadOnly() {
  cEditBuffer* buffer = m_buffer;
  if (!buffer) return;
  // A named file made writable on disk (checked out, say) becomes writable in the editor too,
  // unless the user made the buffer read-only himself.
  auto writableOnDisk = [](const std::string& path) {
    const DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_READONLY);
  };
  auto refresh = [&](cEditBuffer* b) {
    if (b->Has(kBufReadOnly) && !b->Has(kBufReadOnlySetByHand) && !b->Has(kBufNotEditable) && writableOnDisk(b->Path()))
      b->SetFlag(kBufReadOnly, false);
  };
  if (buffer->Member().IsMember()) {
    iMemberSymbol* symbol = buffer->Member().Symbol();
    if (!symbol) return;
    std::string file;
    int32_t line = 0;
    symbol->GetLocation(&file, &line);
    if (file.empty()) return;
    // The member's source decides: its open buffer (brought up to date first), else the file.
    bool writable;
    if (cEditBuffer* source = linesrv::FindBuffer(file)) {
      refresh(source);
      writable = !source->Has(kBufReadOnly);
    } else {
      writable = writableOnDisk(file);
    }
    if (writable && buffer->Has(kBufReadOnly) && !buffer->Has(kBufReadOnlySetByHand)) buffer->SetFlag(kBufReadOnly, false);
    return;
  }
  if (!buffer->Path().empty()) refresh(buffer);
}

void cEditPane::SavePositionForReload(bool clear, bool propagate) {
  if (!m_buffer) return;
  if (m_savedCursorLine < 0) {
    UnmarkBlock(true);
    m_savedCursorLine = m_state.cursorLine;
    m_savedCursorOffset = m_state.cursorCol;
    m_savedTopLine = m_topLine;
  }
  // While this is set Update returns at once and OnMessage hands messages to the default
  // processing, so nothing is drawn from lines that are being replaced.
  m_state.holdsReloadPosition = true;
  if (clear) {
    m_state.cursorLine = m_state.anchorLine = 0;
    m_state.cursorCol = m_state.anchorCol = 0;
    m_topLine = 0;
    m_state.selectionShown = false;
  }
  if (!propagate) return;
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer))
    if (p != this) p->SavePositionForReload(clear, false);
}

void cEditPane::RestorePosition(bool propagate, bool defer) {
  if (m_savedCursorLine < 0) {
    AssertionFailed("restore without a saved position", "edpane", __LINE__);
    return;
  }
  // A deferred restore only leaves a note; OnMessage carries it out at the pane's next message,
  // with the propagate choice kept in m_restorePropagate.
  if (defer) {
    m_restorePropagate = propagate;
    m_restorePending = true;
  } else {
    m_restorePending = false;
    // Has to be cleared before the Update below, which does nothing while a position is held.
    m_state.holdsReloadPosition = false;
    m_flags |= kRepAll;
    uint32_t count = m_buffer ? m_buffer->Lines().Count() : 1;
    // The new text may be shorter. A saved top line of 500 in a text of now 200 lines becomes 199,
    // and an empty list gives 0.
    m_topLine = static_cast<uint32_t>(std::min<int64_t>(m_savedTopLine, count ? count - 1 : 0));
    m_state.cursorLine = static_cast<uint32_t>(std::min<int64_t>(m_savedCursorLine, count ? count - 1 : 0));
    m_state.cursorCol = m_savedCursorOffset;
    m_savedCursorLine = -1;
    m_state.selectionShown = false;
    ClampCursor();
    if (m_hwnd) Update();
  }
  if (!propagate || !m_buffer) return;
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer))
    if (p != this && p->HoldsReloadPosition()) p->RestorePosition(false, defer);
}

void cEditPane::SuspendPanesOf(cEditBuffer* buffer) {
  int& count = edpane_local::g_suspended[buffer];
  // Suspensions nest. The first one saves the positions of all the buffer's panes, and further
  // ones just raise the count that ResumePanesOf has to bring down again.
  if (++count == 1) {
    if (cEditPane* first = FirstPaneOf(buffer)) first->SavePositionForReload(true, true);
  }
}

void cEditPane::ResumePanesOf(cEditBuffer* buffer) {
  auto it = edpane_local::g_suspended.find(buffer);
  if (it == edpane_local::g_suspended.end() || it->second <= 0) {
    AssertionFailed("panes resumed without a suspension", "ebwinh", __LINE__);
    return;
  }
  if (--it->second > 0) return;
  edpane_local::g_suspended.erase(it);
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) {
    if (!p->HoldsReloadPosition()) continue;
    p->RestorePosition(false, true);
    // The deferred restore runs at the pane's next message.
    if (p->m_hwnd) InvalidateRect(p->m_hwnd, nullptr, FALSE);
  }
}

bool cEditPane::CheckChangedOnDisk() {
  if (!m_buffer || !m_buffer->IsChangedOnDisk()) return false;
  AskAndReload(m_buffer, this);
  return true;
}

bool cEditPane::AskAndReload(cEditBuffer* buffer, cEditPane* asking) {
  std::string text = "Another application has modified the file '" + buffer->Path() + "'. " +
                     (buffer->IsModified() ? "The file has also been changed in memory. " : "") +
                     "Do you want to reload the file from disk?";
  if (!GetEditPrompts()->AskYesNo(text)) {
    // Tells the buffer that the user chose to keep the text in memory for this change on disk.
    buffer->DeclineDiskChange();
    return false;
  }
  // Read before the reload, since reloading changes the modified state that decides about the
  // notice below.
  const bool wasModified = buffer->IsModified();
  ReloadBuffer(buffer);
  // A modified buffer's reload announced its dropped changes itself.
  if (!wasModified) buffer->AdviseListeners(cEditBuffer::kFileClean);
  if (asking) asking->ShowStatusMessage("Reloaded file from disk.");
  return true;
}

void cEditPane::ClosePanesOf(cEditBuffer* buffer) {
  // The frames first: closing one destroys its panes, and a frame may hold more than one.
  std::vector<HWND> frames;
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) {
    // Climbs from the pane's parent to the nearest window with a caption. If none has one, the
    // climb ends at the topmost ancestor, and that window is closed.
    HWND frame = p->m_hwnd ? GetParent(p->m_hwnd) : nullptr;
    while (frame && !(GetWindowLongA(frame, GWL_STYLE) & WS_CAPTION) && GetParent(frame)) frame = GetParent(frame);
    if (!frame) {
      AssertionFailed("Edit pane without a frame", "edpane", __LINE__);
      continue;
    }
    if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  }
  // Closing one frame may destroy another, so a handle is tested before use. A frame that answers
  // WM_CLOSE with 0 is left to itself; one that answers otherwise and still exists is destroyed.
  for (HWND frame : frames)
    if (IsWindow(frame) && SendMessageA(frame, WM_CLOSE, 0, 0) != 0 && IsWindow(frame)) DestroyWindow(frame);
}

bool cEditPane::ReloadBuffer(cEditBuffer* buffer) {
  cEditPane* first = FirstPaneOf(buffer);
  // Without panes there are no positions or status fields to look after, so the buffer reloads on
  // its own.
  if (!first) return buffer->Reload();
  // The panes keep their places over the new contents (the hook's reload notices); the undo
  // history goes with the old ones.
  const bool ok = buffer->Reload();
  for (cEditPane* p = FirstPaneOf(buffer); p; p = NextPaneOf(p, buffer)) {
    p->ClampCursor();
    p->Invalidate(4, true, false, false);
    p->ComputeStatusBits(false);
    p->UpdateStatusFields(false);
    p->UpdateScrollBars();
  }
  return ok;
}

// ---- geometry, display ----

void cEditPane::ComputeGeometry() {
  RECT r{};
  GetClientRect(m_hwnd, &r);
  int lh = LineHeight(), cw = CharWidth();
  // Counts whole rows only: a client height of 100 with 16-pixel lines gives 6, and the 4 pixels
  // left over are still painted, as a partial row. Columns are counted right of the margin.
  m_visibleRows = (r.bottom - r.top) / lh;
  m_visibleCols = std::max(0, (r.right - r.left - LeftMargin()) / cw);
}

void cEditPane::GetVScroll(int* minPos, int* maxPos, int* pos) const {
  *minPos = m_vMin;
  *maxPos = m_vMax;
  *pos = m_vPos;
}

void cEditPane::SettingsChangedForAll() {
  for (cEditPane* p = FirstPaneOf(nullptr); p; p = NextPaneOf(p, nullptr)) {
    if (!p->m_hwnd) continue;
    ShowScrollBar(p->m_hwnd, SB_HORZ, edpane_local::g_options.showHScrollBar ? TRUE : FALSE);
    p->UpdateScrollBars();
    InvalidateRect(p->m_hwnd, nullptr, TRUE);
  }
}

void cEditPane::UpdateScrollBars() {
  if (!m_hwnd || !m_buffer) return;
  uint32_t count = m_buffer->Lines().Count();
  if (count > 1) {
    uint32_t maxPos = count - 1, pos = m_topLine;
    while (maxPos > 32767) {
      maxPos >>= 1;
      pos >>= 1;
    }
    m_vMin = 0;
    m_vMax = static_cast<int>(maxPos);
    m_vPos = static_cast<int>(pos);
  } else {
    // A range whose two ends are equal would make Windows hide the bar, so a text of one line gets
    // 0 to 1.
    m_vMin = 0;
    m_vMax = 1;
    m_vPos = 0;
  }
  SetScrollRange(m_hwnd, SB_VERT, m_vMin, m_vMax, FALSE);
  SetScrollPos(m_hwnd, SB_VERT, m_vPos, TRUE);
  if (edpane_local::g_options.showHScrollBar) {
    SetScrollRange(m_hwnd, SB_HORZ, 0, kMaxLeftColumn, FALSE);
    SetScrollPos(m_hwnd, SB_HORZ, std::min(m_leftColumn, kMaxLeftColumn), TRUE);
  }
}

void cEditPane::Invalidate(int mode, bool defer, bool others, bool othersDeferred) {
  if (!m_hwnd) return;
  RECT r{};
  GetClientRect(m_hwnd, &r);
  int lh = LineHeight();
  // Signed on purpose: a cursor above the view gives a negative row, which the cases below filter
  // out.
  int row = static_cast<int>(m_state.cursorLine) - static_cast<int>(m_topLine);
  // Mode 1 is the margin strip, 2 the cursor's row, 3 that row and those below, and higher values
  // the whole pane with its geometry measured again. Mode 0 marks no area but still sets the flags
  // below.
  switch (mode) {
    case 0: break;
    case 1:
      m_flags |= 0xA0;
      r.right = LeftMargin();
      InvalidateRect(m_hwnd, &r, FALSE);
      break;
    case 2:
      // The row just after the last whole one is included, because it may be partly visible at the
      // bottom.
      if (row >= 0 && row <= m_visibleRows) {
        RECT line{r.left, row * lh, r.right, (row + 1) * lh};
        InvalidateRect(m_hwnd, &line, FALSE);
      }
      break;
    case 3:
      if (row >= 0 && row <= m_visibleRows) {
        RECT below{r.left, row * lh, r.right, r.bottom};
        InvalidateRect(m_hwnd, &below, FALSE);
      }
      break;
    default:
      m_flags |= kRepAll;
      InvalidateRect(m_hwnd, nullptr, FALSE);
      ComputeGeometry();
      break;
  }
  if (!defer) m_flags |= kRepNow;
  else if (!(m_flags & kRepNow)) m_flags |= kRepLater;
  if (others && m_buffer) {
    for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer)) {
      if (p == this) continue;
      // The other panes take over this pane's needs except the comment scan and the timing bits;
      // othersDeferred alone decides whether they repaint now or later.
      p->m_flags |= (m_flags & ~(kRepComments | kRepNow | kRepLater)) | (othersDeferred ? kRepLater : kRepNow);
      if (p->m_hwnd) InvalidateRect(p->m_hwnd, nullptr, FALSE);
    }
  }
  if (GetFocus() != m_hwnd) m_flags |= kRepNoFocus;
  if (!defer) Update();
}

void cEditPane::BringCursorIntoView() {
  if (!m_buffer) return;
  int rows = std::max(1, m_visibleRows);
  uint32_t line = m_state.cursorLine;
  if (!(line >= m_topLine && line < m_topLine + static_cast<uint32_t>(rows))) {
    int target;
    if (m_viewRowHint >= 1) target = std::min(m_viewRowHint - 1, rows - 1);
    else if (m_viewRowHint < 0) target = std::max(rows + m_viewRowHint, 0);
    else target = rows / 2;
    m_topLine = line > static_cast<uint32_t>(target) ? line - target : 0;
    m_flags |= 0x29;
    m_viewRowHint = 0;
  }
  // Horizontally the cursor's column stays within the visible columns.
  int32_t col = CursorColumn();
  int cols = std::max(1, m_visibleCols);
  // Scrolls sideways just far enough: with 80 columns in view, column 85 makes the left column 85
  // - 80 + 1 = 6, which puts the cursor in the last visible column.
  if (col < m_leftColumn) {
    m_leftColumn = col;
    m_flags |= kRepNow | kRepHScroll;
  } else if (col >= m_leftColumn + cols) {
    m_leftColumn = std::min(kMaxLeftColumn, col - cols + 1);
    m_flags |= kRepNow | kRepHScroll;
  }
}

void cEditPane::PlaceCaret() {
  if (!m_hwnd || !m_hasCaret) return;
  int32_t col = CursorColumn() - m_leftColumn;
  int row = static_cast<int>(m_state.cursorLine) - static_cast<int>(m_topLine);
  // A marked block suppresses the caret, as does a position outside the view. Such a caret is not
  // hidden but moved two columns beyond the right edge, so the system's show and hide count stays
  // balanced.
  m_caretVisible = col >= 0 && col <= m_visibleCols && row >= 0 && row < std::max(1, m_visibleRows) && !BlockMarked();
  int x = (m_caretVisible ? col : m_visibleCols + 2) * CharWidth() + LeftMargin();
  // Aligns the caret with the bottom of the row: an underline caret sits under the character, and
  // one of full height fills the cell.
  int y = row * LineHeight() + LineHeight() - edpane_local::g_geo.caretHeight;
  SetCaretPos(x, y);
}

void cEditPane::CreatePaneCaret() {
  int shape = edpane_local::g_overwrite ? edpane_local::g_options.caretOverwrite : edpane_local::g_options.caretInsert;
  int w = CharWidth(), h = LineHeight();
  // Shape 1 is an underline two borders high, shape 2 a bar two borders wide, and other values a
  // block of the whole cell.
  if (shape == 1) h = 2 * GetSystemMetrics(SM_CYBORDER);
  else if (shape == 2) w = 2 * GetSystemMetrics(SM_CXBORDER);
  // Stored before PlaceCaret runs, because that call uses the height to find the caret's vertical
  // position.
  edpane_local::g_geo.caretHeight = h;
  CreateCaret(m_hwnd, nullptr, w, h);
  m_hasCaret = true;
  PlaceCaret();
  ShowCaret(m_hwnd);
}

void cEditPane::Update(uint32_t options) {
  // Returning here leaves m_flags as they are, so the pending repaints are done by the first
  // Update that gets through.
  if (!m_paintingEnabled || !m_hwnd || !m_buffer || HoldsReloadPosition()) return;
  uint32_t entry = m_flags;
  if (m_visibleRows < 1) ComputeGeometry();
  if (m_flags & kRepComments) {
    // Comment states must be settled before the paint below, since a line's colours depend on
    // whether a comment is open where it starts.
    if (m_buffer->Options().language != kLanguageNone) ScanCommentStates(*m_buffer);
  }
  if (m_flags & kRepCursorIntoView) BringCursorIntoView();
  // Bit 0 of the options keeps the other panes out of this update.
  bool others = !(options & 1) && PaneCountOf(m_buffer) > 1;
  // Without a marked block the anchor follows the cursor; a plain block the cursor took back to
  // its anchor is no block any more (the caret shows again).
  if (!m_captured && !BlockMarked()) {
    m_state.hasAnchor = false;
    m_state.anchorLine = m_state.cursorLine;
    m_state.anchorCol = m_state.cursorCol;
  } else if (!m_captured && m_state.selectMode == kSelectStream && m_state.anchorLine == m_state.cursorLine &&
             m_state.anchorCol == m_state.cursorCol) {
    UnmarkBlock(false);
  }
  if (m_flags & (kRepNow | kRepLater | kRepCursorLine | kRepCursorIntoView)) InvalidateRect(m_hwnd, nullptr, FALSE);
  // UpdateWindow sends WM_PAINT directly, so the drawing is finished when it returns and the flags
  // can be cleared further down.
  if (m_flags & kRepNow) UpdateWindow(m_hwnd);
  if (others && (m_flags & (kRepNow | kRepCursorLine))) {
    for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer))
      if (p != this && p->m_hwnd) InvalidateRect(p->m_hwnd, nullptr, FALSE);
  }
  if (m_flags & (kRepVScroll | kRepHScroll)) UpdateScrollBars();
  m_flags = 0;
  if (GetFocus() == m_hwnd) PlaceCaret();
  // During a held line motion only the line field follows; the rest waits for the key release.
  if (edpane_local::g_scrolled && m_view) {
    char text[32];
    snprintf(text, sizeof text, "Line %lu", static_cast<unsigned long>(m_state.cursorLine + 1));
    m_view->SetStatusField(4, text);
  } else {
    UpdateStatusFields(false);
  }
  (void)entry;
}

void cEditPane::ShowStatusMessage(const std::string& text) {
  if (m_view) m_view->SetStatusText(text);
}

void cEditPane::ComputeStatusBits(bool propagate) {
  if (!m_buffer) return;
  uint32_t bits = (m_buffer->IsReadOnly() ? kStatusReadOnly : 0u) | (m_buffer->IsLocked() ? kStatusLocked : 0u) |
                  (m_buffer->IsModified() ? kStatusModified : 0u) | (edpane_local::g_overwrite ? kStatusOverwrite : 0u) |
                  (m_buffer->Has(kBufNotEditable) ? kStatusNotEditable : 0u);
  // Just marks the fields as out of date; UpdateStatusFields does the writing and clears the flag.
  if (bits != m_statusBits) m_flags |= kRepStatus;
  m_statusBits = bits;
  if (!propagate) return;
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer))
    if (p != this) p->ComputeStatusBits(false);
}

void cEditPane::UpdateStatusFields(bool propagate) {
  if (HoldsReloadPosition() || !m_view || !m_buffer) return;
  ComputeStatusBits(false);
  char text[32];
  snprintf(text, sizeof text, "Line %lu", static_cast<unsigned long>(m_state.cursorLine + 1));
  m_view->SetStatusField(4, text);
  snprintf(text, sizeof text, "Col %u", static_cast<unsigned>(CursorColumn() + 1));
  m_view->SetStatusField(5, text);
  // Line and column are written every time, the state fields only when a bit changed since they
  // were last shown.
  if (m_statusBits != m_shownStatusBits) {
    m_view->SetStatusField(0, (m_statusBits & kStatusModified) ? "Mod" : "");
    m_view->SetStatusField(1, (m_statusBits & kStatusOverwrite) ? "Ovr" : "");
    // One field serves three states, the strongest first: not editable, then locked, then
    // read-only.
    m_view->SetStatusField(3, (m_statusBits & kStatusNotEditable) ? "!Ed"
                              : (m_statusBits & kStatusLocked)    ? "Lck"
                              : (m_statusBits & kStatusReadOnly)  ? "Rd"
                                                                  : "");
    m_shownStatusBits = m_statusBits;
  }
  m_flags &= ~kRepStatus;
  if (!propagate) return;
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer))
    if (p != this) p->UpdateStatusFields(false);
}

void cEditPane::DrawRow(HDC dc, int row, sLineRec* line, uint32_t index, const sColourSetup& setup) {
  using namespace edpane_local;
  int lh = LineHeight(), cw = CharWidth(), margin = LeftMargin();
  RECT client{};
  GetClientRect(m_hwnd, &client);
  int top = row * lh;
  // The margin is cleared before the painter draws its markers on it. Rows below the last line
  // have no record and get a background only.
  RECT marginCell{0, top, margin, top + lh};
  SetBkColor(dc, g_colours[kEdColBackground]);
  ExtTextOutA(dc, 0, top, ETO_OPAQUE, &marginCell, "", 0, nullptr);
  if (g_marginPainter && line) g_marginPainter(this, dc, marginCell, index);
  int x = margin;
  if (line) {
    std::string text;
    std::vector<uint8_t> attrs;
    FormatLine(line, index, setup, &text, &attrs);
    if (g_executionLine && g_executionLine(this, index))
      for (uint8_t& a : attrs) a |= kAttrExecutionLine;
    const bool highlighted = line == g_highlighted && this == Current();
    // Every column the cell width apart while styled fonts of other widths are in use.
    std::vector<INT> advances;
    // With styled fonts in use the cell width matches no font exactly. Passing one advance per
    // character keeps the characters on their columns; without the table the font's own widths are
    // used.
    if (g_geo.advanceTable) advances.assign(text.size(), cw);
    const bool slantedBase = (g_geo.baseStyle & 2) != 0;
    // Font 2 toggles the slant, so with an italic text font it is the upright one; otherwise the
    // text font itself is.
    const int upright = slantedBase ? 2 : 0;
    int current = 0;  // the font selected: the text font at the row's start
    SelectObject(dc, g_geo.font);
    bool first = true;
    sColourRun previous{};
    COLORREF previousFore = 0;
    int previousFont = 0;
    for (const sColourRun& run : Runs(attrs, setup.width)) {
      COLORREF fore, back;
      int font;
      ColoursOf(run.attr, highlighted, &fore, &back, &font);
      SetTextColor(dc, fore);
      SetBkColor(dc, back);
      // The run's cell is computed from columns, not from measured text, and cut at the client's
      // right edge. With a margin of 16 and a width of 8, a run of 3 from column 5 covers pixels
      // 56 to 80.
      int right = std::min<int>(margin + static_cast<int>(run.start + run.length) * cw, client.right);
      RECT cell{margin + static_cast<int>(run.start) * cw, top, right, top + lh};
      std::string piece = text.substr(run.start, run.length);
      // The extra drawing below is done only when the text font itself is bold or slanted, or when
      // the run changes the font. A plain display takes the single ExtTextOut.
      const bool handled = g_geo.baseStyle != 0 || (font >= 0 && font != current);
      if (handled) {
        // A blank in the upright font first, so that a slanted run does not leave a gap.
        const bool intoSlant = slantedBase ? (font == 0 && current != 0)
                                           : ((font == 2 || font == 3) && current != 2 && current != 3);
        if (first || intoSlant) {
          SelectObject(dc, FontHandle(upright));
          ExtTextOutA(dc, cell.left, top, ETO_OPAQUE | ETO_CLIPPED, &cell, " ", 1, nullptr);
        }
        if (font >= 0) SelectObject(dc, FontHandle(font));
      }
      ExtTextOutA(dc, cell.left, top, ETO_OPAQUE | ETO_CLIPPED, &cell, piece.data(), static_cast<UINT>(piece.size()),
                  advances.empty() ? nullptr : advances.data());
      // Skipped at the row's start and when the run before was in a plain upright text font, whose
      // glyphs do not lean over their cell. Otherwise the last character of the previous run and
      // the first of this one are drawn again without background.
      if (handled && !first && !(current == 0 && g_geo.baseStyle == 0)) {
        // The neighbours' glyphs drawn again over both cells, so that overhangs are not cut.
        SetBkMode(dc, TRANSPARENT);
        const int lastX = margin + static_cast<int>(previous.start + previous.length - 1) * cw;
        SelectObject(dc, FontHandle(previousFont));
        SetTextColor(dc, previousFore);
        ExtTextOutA(dc, lastX, top, 0, nullptr, &text[previous.start + previous.length - 1], 1, nullptr);
        SelectObject(dc, FontHandle(font >= 0 ? font : current));
        SetTextColor(dc, fore);
        ExtTextOutA(dc, cell.left, top, 0, nullptr, piece.data(), 1, nullptr);
        SetBkMode(dc, OPAQUE);
      }
      // The font number the DC holds is tracked here, so that a run whose style names no font goes
      // on with the one before.
      if (handled && font >= 0) current = font;
      x = cell.right;
      // Runs of blanks are not recorded unless they are selected, where the background is what
      // shows.
      if (g_recorder && (piece.find_first_not_of(' ') != std::string::npos || (run.attr & kAttrSelected)))
        g_recorder(this, sEditPaintRun{row, static_cast<int>(run.start), piece, KindName(run.attr), fore, back,
                                       font >= 0 ? font : current});
      first = false;
      previous = run;
      previousFore = fore;
      previousFont = font >= 0 ? font : current;
    }
    SelectObject(dc, g_geo.font);
  }
  // Fills from the last run's right edge to the window's edge. Together with the margin and the
  // runs the whole row is painted, which is why WM_ERASEBKGND has nothing to erase.
  if (x < client.right) {
    RECT rest{x, top, client.right, top + lh};
    SetBkColor(dc, g_colours[kEdColBackground]);
    ExtTextOutA(dc, x, top, ETO_OPAQUE, &rest, "", 0, nullptr);
  }
}

void cEditPane::Paint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when nothing is drawn: they validate the window, and without
  // them WM_PAINT would keep coming.
  HDC dc = BeginPaint(m_hwnd, &ps);
  const RECT& rc = ps.rcPaint;
  if (m_paintingEnabled && m_buffer && !(rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0)) {
    SetBkMode(dc, OPAQUE);
    HGDIOBJ oldFont = SelectObject(dc, edpane_local::g_geo.font);
    int lh = LineHeight();
    // Rounds outwards to whole rows. With 16-pixel lines an update area from 20 to 50 gives first
    // 1 and last 4, so rows 1 to 3 are drawn.
    int first = rc.top / lh, last = (rc.bottom + lh - 1) / lh;
    sColourSetup setup = SetupFor(*m_buffer);
    // Kinds the display does not show apart are not looked for.
    setup.comments = setup.comments && edpane_local::KindShown(kEdColComment, kEdStyleComment);
    setup.preprocessor = setup.preprocessor && edpane_local::KindShown(kEdColPreprocessor, kEdStylePreprocessor);
    setup.keywordsOn = setup.keywordsOn && edpane_local::KindShown(kEdColKeyword, kEdStyleKeyword);
    if (!edpane_local::KindShown(kEdColCustomKeyword, kEdStyleCustomKeyword)) setup.custom = nullptr;
    if (edpane_local::CurrentLineShown() && this == Current()) setup.cursorLine = m_state.cursorLine;
    setup.tabsVisible = edpane_local::g_tabsVisible;
    setup.leftColumn = static_cast<uint32_t>(m_leftColumn);
    // One column more than fits completely, to cover the part of a column at the right edge.
    setup.width = static_cast<uint32_t>(m_visibleCols + 1);
    sEditBlock block;
    // The setup keeps a pointer to the local block, which lives until the rows are drawn.
    if (GetBlock(&block)) setup.block = &block;
    // States a long rescan left for later are brought up to date through the last row drawn.
    cLineList& lines = m_buffer->Lines();
    // Needed only if comments are shown apart and a rescan was left unfinished. The states are
    // completed down to the lowest row drawn, limited to the last line, and not for the rest of
    // the buffer.
    if (setup.comments && lines.PendingComments().from && lines.Count()) {
      const uint64_t bottom = std::min<uint64_t>(static_cast<uint64_t>(m_topLine) + static_cast<uint64_t>(std::max(last, 1) - 1),
                                                 lines.Count() - 1);
      EnsureCommentStates(lines, lines.LineAt(static_cast<uint32_t>(bottom)));
    }
    // The first record is looked up by index, and the following ones come over the links.
    sLineRec* line = m_buffer->Lines().LineAt(m_topLine + static_cast<uint32_t>(first));
    for (int row = first; row < last; ++row) {
      DrawRow(dc, row, line, m_topLine + static_cast<uint32_t>(row), setup);
      if (line) line = line->next;
    }
    SelectObject(dc, oldFont);
  }
  EndPaint(m_hwnd, &ps);
  if (m_flags & kRepStatus) UpdateStatusFields(false);
}

// ---- positions ----

int32_t cEditPane::CursorColumn() const {
  if (!m_buffer) return 0;
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  return edpane_local::ColumnOf(l, m_state.cursorCol, m_buffer->TabSize());
}

void cEditPane::SetCursorColumn(int32_t column) {
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (!l) return;
  uint16_t off = edblock::ColumnToOffset(l, static_cast<uint32_t>(std::max(0, column)), m_buffer->TabSize());
  // With the virtual cursor the cursor keeps the wanted column past the line's end (its offset
  // then counts the columns beyond the end; typing there pads the line with blanks).
  m_state.cursorCol = edpane_local::g_options.virtualCursor ? off : std::min<uint16_t>(off, l->used);
  // Computed again from the offset taken, so it can differ from the column asked for: without the
  // virtual cursor, column 40 on a line of 10 characters without tabs ends at 10.
  m_state.cursorDisplayCol = CursorColumn();
}

void cEditPane::ClampCursor() {
  if (!m_buffer) return;
  cLineList& lines = m_buffer->Lines();
  uint32_t count = lines.Count();
  if (count == 0) return;
  if (m_state.cursorLine >= count) m_state.cursorLine = count - 1;
  if (m_state.anchorLine >= count) m_state.anchorLine = count - 1;
  if (m_topLine >= count) m_topLine = count - 1;
  // With the virtual cursor a position right of the line's end is valid, so only the line numbers
  // are clamped.
  if (edpane_local::g_options.virtualCursor) return;
  if (sLineRec* l = lines.LineAt(m_state.cursorLine); l && m_state.cursorCol > l->used) m_state.cursorCol = l->used;
  if (sLineRec* l = lines.LineAt(m_state.anchorLine); l && m_state.anchorCol > l->used) m_state.anchorCol = l->used;
}

void cEditPane::MoveCursorTo(uint32_t line, uint16_t offset) {
  if (!m_buffer) return;
  m_state.cursorLine = line;
  m_state.cursorCol = offset;
  ClampCursor();
  // The line and offset given need not be valid, as ClampCursor has brought them into the text;
  // the Update then scrolls to them and repaints.
  m_flags |= kRepCursorIntoView | kRepCursorLine;
  Update();
}

void cEditPane::MoveCaretInView(uint32_t line, uint16_t offset) {
  if (!m_buffer) return;
  const uint32_t rows = static_cast<uint32_t>(m_visibleRows < 1 ? 1 : m_visibleRows);
  const uint32_t count = m_buffer->Lines().Count();
  const uint32_t at = count && line >= count ? count - 1 : line;
  // The cheap path redraws two rows. It needs a window, no marked block, no sideways scroll, a
  // target row in view and no repaint pending; otherwise MoveCursorTo does the full work.
  if (!m_hwnd || BlockMarked() || m_leftColumn != 0 || at < m_topLine || at >= m_topLine + rows || m_flags) {
    MoveCursorTo(line, offset);
    return;
  }
  // Marks the old row while the cursor still names it; the same call further down marks the new
  // one. Together they move the current-line colouring along.
  Invalidate(2, false, false, false);
  m_state.cursorLine = at;
  m_state.cursorCol = offset;
  ClampCursor();
  // A target right of the visible columns needs sideways scrolling after all, which MoveCursorTo
  // provides.
  if (CursorColumn() >= m_visibleCols) {
    MoveCursorTo(at, offset);
    return;
  }
  m_state.hasAnchor = false;
  m_state.anchorLine = m_state.cursorLine;
  m_state.anchorCol = m_state.cursorCol;
  Invalidate(2, false, false, false);
  if (GetFocus() == m_hwnd) PlaceCaret();
  UpdateStatusFields(false);
}

void cEditPane::GoToLine(uint32_t line) {
  if (!m_buffer) return;
  uint32_t count = m_buffer->Lines().Count();
  // Scrolls the view and leaves the cursor where it is; a line past the end shows the last line on
  // top.
  m_topLine = count ? std::min(line, count - 1) : 0;
  Invalidate(4, false, false, false);
}

// After a drag the press started: the press is spent, the caret and the pane are brought up to date.
void cEditPane::EndPressDrag() {
  m_dragArmed = false;
  if (GetFocus() == m_hwnd) PlaceCaret();
  m_flags |= kRepNow;
  CommonEnding();
}

// Puts the cursor on the character cell under a point of the pane.
void cEditPane::PlaceCursorAt(int x, int y) {
  uint32_t line;
  int32_t column;
  PointToPosition(x, y, false, &line, &column);
  m_state.cursorLine = line;
  SetCursorColumn(column);
}

void cEditPane::PointToPosition(int x, int y, bool nearestGap, uint32_t* line, int32_t* column) const {
  int cw = CharWidth();
  int rel = x - LeftMargin();
  // For gaps, half a cell is added first: 13 pixels right of the margin with 8-pixel cells give
  // (13 + 4) / 8 = 2, while the cell under the point is 13 / 8 = 1.
  int col = nearestGap ? (rel + cw / 2) / cw : rel / cw;
  if (rel < 0) col = 0;
  col = std::clamp(col, 0, static_cast<int>(kMaxLeftColumn));
  int row = std::max(0, y / LineHeight());
  uint32_t count = m_buffer ? m_buffer->Lines().Count() : 1;
  // Added up in 64 bits, so that the sum is compared with the line count before it is cut back to
  // 32.
  uint64_t wanted = static_cast<uint64_t>(m_topLine) + static_cast<uint64_t>(row);
  *line = static_cast<uint32_t>(std::min<uint64_t>(wanted, count ? count - 1 : 0));
  *column = m_leftColumn + col;
  // Below the last line the position is the end of the last line.
  if (wanted >= count && m_buffer) {
    sLineRec* last = m_buffer->Lines().Last();
    *column = edpane_local::ColumnOf(last, last->used, m_buffer->TabSize());
  }
}

// ---- scrolling ----

void cEditPane::ScrollViewDown(int32_t n) {
  if (!m_buffer || n <= 0) return;
  uint32_t count = m_buffer->Lines().Count();
  uint32_t k = 0;
  // The last line may become the top one, and the scroll stops there. The cursor does not move
  // with the view and may end up outside it.
  while (k < static_cast<uint32_t>(n) && m_topLine + 1 < count) {
    ++m_topLine;
    ++k;
  }
  if (k == 0) return;
  InvalidateRect(m_hwnd, nullptr, FALSE);
  UpdateStatusFields(false);
  UpdateWindow(m_hwnd);
  UpdateScrollBars();
}

void cEditPane::ScrollViewUp(int32_t n) {
  if (!m_buffer || n <= 0) return;
  uint32_t k = 0;
  while (k < static_cast<uint32_t>(n) && m_topLine > 0) {
    --m_topLine;
    ++k;
  }
  if (k == 0) return;
  InvalidateRect(m_hwnd, nullptr, FALSE);
  UpdateStatusFields(false);
  UpdateWindow(m_hwnd);
  UpdateScrollBars();
}

void cEditPane::HScrollBy(int32_t n) {
  int32_t old = m_leftColumn;
  m_leftColumn = std::clamp(m_leftColumn + n, 0, kMaxLeftColumn);
  if (m_leftColumn == old) return;
  InvalidateRect(m_hwnd, nullptr, FALSE);
  UpdateWindow(m_hwnd);
  UpdateScrollBars();
  PlaceCaret();
}

void cEditPane::OnVScroll(int code) {
  using namespace edpane_local;
  if (!m_buffer) return;
  switch (code) {
    case SB_LINEUP:
      ScrollViewUp(g_scrollStep);
      // The first step of a held arrow scrolls one line and the following ones two, until
      // SB_ENDSCROLL sets the step back to 1.
      g_scrollStep = std::min(2, g_scrollStep + 1);
      g_scrolled = true;
      break;
    case SB_LINEDOWN:
      ScrollViewDown(g_scrollStep);
      g_scrollStep = std::min(2, g_scrollStep + 1);
      g_scrolled = true;
      break;
    case SB_PAGEUP: ScrollViewUp(m_visibleRows); break;
    case SB_PAGEDOWN: ScrollViewDown(m_visibleRows); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      // The position is asked from the system instead of being taken from the message's parameter.
      si.fMask = SIF_TRACKPOS | SIF_RANGE;
      GetScrollInfo(m_hwnd, SB_VERT, &si);
      int pos = si.nTrackPos;
      uint32_t count = m_buffer->Lines().Count();
      uint32_t wanted = static_cast<uint32_t>(pos);
      if (count >= 32768) {
        uint16_t upper = static_cast<uint16_t>(m_vMax);
        if (upper == 0) return;
        wanted = (count / upper) * static_cast<uint32_t>(pos);
      }
      m_topLine = std::min(wanted, count ? count - 1 : 0);
      m_flags |= kRepVScroll | kRepNow;
      break;
    }
    case SB_ENDSCROLL:
      g_scrollStep = 1;
      g_scrolled = false;
      // Ends the scroll without CommonEnding, since this code changes nothing that has to be
      // drawn.
      return;
    default: return;
  }
  CommonEnding();
}

void cEditPane::OnHScroll(int code, int pos) {
  // A page is one column less than the view, but at least 1 and at most 16 columns.
  int page = std::clamp(m_visibleCols - 1, 1, 16);
  switch (code) {
    case SB_LINELEFT: HScrollBy(-1); break;
    case SB_LINERIGHT: HScrollBy(1); break;
    case SB_PAGELEFT: HScrollBy(-page); break;
    case SB_PAGERIGHT: HScrollBy(page); break;
    case SB_THUMBPOSITION:
    // The thumb reports an absolute column; HScrollBy wants a difference.
    case SB_THUMBTRACK: HScrollBy(pos - m_leftColumn); break;
    default: break;
  }
}

// ---- commands ----

void cEditPane::CommonEnding() {
  using namespace edpane_local;
  // A new group number separates this command's undo records from those of the next one.
  if (m_buffer) m_buffer->Lines().Undo().SetGroup(NextUndoGroup());
  // The running command's flags become the previous one's, which is how a vertical motion finds
  // out whether it continues a run of vertical motions.
  g_prevCmdFlags = g_cmdFlags;
  g_cmdFlags = 0;
  Update();
}

bool cEditPane::BeforeMotion(bool extend, bool /*vertical*/) {
  // A sticky block is extended by the plain motions as by their selecting twins.
  if (!extend && IsStickyBlock()) extend = true;
  // Marking begins at the position before the motion, which thus becomes the anchor; a plain
  // motion drops the block instead. Callers pass the answer on to AfterMotion, since a sticky
  // block may have turned extend on.
  if (extend && !BlockMarked()) BeginMark(m_state.selectMode);
  else if (!extend && BlockMarked()) UnmarkBlock(false);
  return extend;
}

void cEditPane::AfterMotion(bool extend) {
  // The cursor's display column follows every motion (a column block's edge is that column).
  m_state.cursorDisplayCol = CursorColumn();
  m_flags |= kRepCursorIntoView | kRepCursorLine;
  if (extend) m_flags |= kRepLater;
  CommonEnding();
}

void cEditPane::LineMotion(int direction, bool extend) {
  using namespace edpane_local;
  if (!m_buffer) return;
  extend = BeforeMotion(extend, true);
  uint32_t count = m_buffer->Lines().Count();
  // At the buffer's first or last line the command ends with a beep. The vertical flag is not set
  // on this path, so the next vertical motion takes its column anew.
  if ((direction < 0 && m_state.cursorLine == 0) || (direction > 0 && m_state.cursorLine + 1 >= count)) {
    GetEditPrompts()->Beep(MB_OK);
    CommonEnding();
    return;
  }
  int row = static_cast<int>(m_state.cursorLine) - static_cast<int>(m_topLine);
  // At the window's edge the view scrolls before the cursor moves. A held key thus scrolls by one
  // line and then by two, while the cursor itself advances one line a time.
  if ((direction < 0 && row == 0) || (direction > 0 && row == m_visibleRows - 1)) {
    if (direction < 0) ScrollViewUp(g_scrollStep);
    else ScrollViewDown(g_scrollStep);
    if (g_scrollStep < 2) ++g_scrollStep;
    g_scrolled = true;
  }
  // The column is taken at the start of a run of vertical motions and kept through it. From column
  // 40 over a line of 10 characters to one of 50, the cursor stands at 10 and then at 40 again.
  if (!(g_prevCmdFlags & 1)) g_rememberedColumn = CursorColumn();
  m_state.cursorLine = direction < 0 ? m_state.cursorLine - 1 : m_state.cursorLine + 1;
  SetCursorColumn(g_rememberedColumn);
  g_cmdFlags |= 1;
  AfterMotion(extend);
}

void cEditPane::CursorUp(bool extend) { LineMotion(-1, extend); }
void cEditPane::CursorDown(bool extend) { LineMotion(1, extend); }

void cEditPane::CursorLeft(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, false);
  sLineRec* at = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (edpane_local::g_options.virtualCursor && at && m_state.cursorCol > at->used) {
    // Right of the line's end the cursor steps back one column.
    --m_state.cursorCol;
  } else if (m_state.cursorCol > 0) {
    --m_state.cursorCol;
  } else if (m_state.cursorLine > 0) {
    --m_state.cursorLine;
    m_state.cursorCol = m_buffer->Lines().LineAt(m_state.cursorLine)->used;
  }
  AfterMotion(extend);
}

void cEditPane::CursorRight(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, false);
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (l && m_state.cursorCol < l->used) {
    ++m_state.cursorCol;
  } else if (l && edpane_local::g_options.virtualCursor) {
    // At or beyond the line's end the cursor goes on to the right on the same line.
    if (m_state.cursorCol < 0xFFFF) ++m_state.cursorCol;
  } else if (l && l->next) {
    ++m_state.cursorLine;
    m_state.cursorCol = 0;
  }
  AfterMotion(extend);
}

void cEditPane::LineStart(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, false);
  m_state.cursorCol = 0;
  AfterMotion(extend);
}

void cEditPane::LineEnd(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, false);
  if (sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine)) m_state.cursorCol = l->used;
  AfterMotion(extend);
}

void cEditPane::PageUp(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, true);
  // One row less than the window, so that a row of the old page stays in view: 20 rows move by 19.
  uint32_t n = static_cast<uint32_t>(std::max(1, m_visibleRows - 1));
  if (!(edpane_local::g_prevCmdFlags & 1)) edpane_local::g_rememberedColumn = CursorColumn();
  // View and cursor move by the same amount, which keeps the cursor on its row of the window
  // except near the buffer's edge.
  m_topLine = m_topLine > n ? m_topLine - n : 0;
  m_state.cursorLine = m_state.cursorLine > n ? m_state.cursorLine - n : 0;
  SetCursorColumn(edpane_local::g_rememberedColumn);
  edpane_local::g_cmdFlags |= 1;
  m_flags |= kRepNow | kRepVScroll;
  AfterMotion(extend);
}

void cEditPane::PageDown(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, true);
  uint32_t n = static_cast<uint32_t>(std::max(1, m_visibleRows - 1));
  uint32_t last = m_buffer->Lines().Count() - 1;
  if (!(edpane_local::g_prevCmdFlags & 1)) edpane_local::g_rememberedColumn = CursorColumn();
  // Both stop at the last line, so near the end the last line may stand at the top of the window.
  m_topLine = std::min(m_topLine + n, last);
  m_state.cursorLine = std::min(m_state.cursorLine + n, last);
  SetCursorColumn(edpane_local::g_rememberedColumn);
  edpane_local::g_cmdFlags |= 1;
  m_flags |= kRepNow | kRepVScroll;
  AfterMotion(extend);
}

void cEditPane::BufferStart(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, false);
  m_state.cursorLine = 0;
  m_state.cursorCol = 0;
  AfterMotion(extend);
}

void cEditPane::BufferEnd(bool extend) {
  if (!m_buffer) return;
  extend = BeforeMotion(extend, false);
  sLineRec* last = m_buffer->Lines().Last();
  m_state.cursorLine = m_buffer->Lines().Count() - 1;
  m_state.cursorCol = last ? last->used : 0;
  AfterMotion(extend);
}

// ---- word, window and view motions ----

namespace edpane_local {

// The word characters of the motions: letters, digits and the underscore.
bool MotionWordChar(char c) {
  // Leaves out the '$' that IsWordChar accepts.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace edpane_local

bool cEditPane::OnWordCharacter() const {
  const sLineRec* l = m_buffer ? m_buffer->Lines().LineAt(m_state.cursorLine) : nullptr;
  return l && m_state.cursorCol < l->used && edpane_local::MotionWordChar(l->text[m_state.cursorCol]);
}

bool cEditPane::AtLineEnd() const {
  const sLineRec* l = m_buffer ? m_buffer->Lines().LineAt(m_state.cursorLine) : nullptr;
  return !l || m_state.cursorCol >= l->used;
}

bool cEditPane::CharLeftStep() {
  // Answers false at the buffer's start and nowhere else; the loops of WordMotion rely on that to
  // end. Between lines it goes from column 0 to the end of the line above.
  if (m_state.cursorCol > 0) {
    const sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
    // A cursor right of its line's end (virtual cursor) steps from the end.
    m_state.cursorCol = l && m_state.cursorCol > l->used ? l->used : static_cast<uint16_t>(m_state.cursorCol - 1);
    return true;
  }
  if (m_state.cursorLine == 0) return false;
  --m_state.cursorLine;
  m_state.cursorCol = m_buffer->Lines().LineAt(m_state.cursorLine)->used;
  return true;
}

bool cEditPane::CharRightStep() {
  const sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (!l) return false;
  // A step from the line's last character reaches the line end first and the next line after that.
  // False means that the end of the text has been reached.
  if (m_state.cursorCol < l->used) {
    ++m_state.cursorCol;
    return true;
  }
  if (!l->next) return false;
  ++m_state.cursorLine;
  m_state.cursorCol = 0;
  return true;
}

void cEditPane::WordMotion(bool right, bool extend) {
  if (!m_buffer) return;
  BringCursorIntoView();
  extend = BeforeMotion(extend, false);
  // A column block growing to the right takes the column the cursor stands on.
  const bool adjust = extend && m_state.selectMode == kSelectColumn && !Overwriting() &&
                      CursorColumn() > m_state.anchorDisplayCol;
  if (adjust) CharRightStep();
  if (right) {
    bool stop = false;
    // Going right leaves the current word and, unless it ended the line, goes on to the next word
    // or line end. In "foo  bar" the cursor goes from offset 1 over 3 to 5.
    if (OnWordCharacter()) {
      while (OnWordCharacter() && CharRightStep()) {
      }
      stop = AtLineEnd();
    }
    if (!stop) {
      while (CharRightStep() && !OnWordCharacter() && !AtLineEnd()) {
      }
    }
  } else {
    // Going left first skips what lies between the words. From offset 5 in "foo  bar" this loop
    // stops at 2, the last letter of "foo", and the next one walks to the word's start.
    while (CharLeftStep() && !OnWordCharacter() && !AtLineEnd()) {
    }
    if (!AtLineEnd() && !(m_state.cursorLine == 0 && m_state.cursorCol == 0)) {
      while (OnWordCharacter() && CharLeftStep()) {
      }
      // The walk back overshoots by one position and has to return. If it crossed to the end of
      // the line above, the word began at column 0 of the next line; otherwise it begins one
      // character to the right.
      if (!OnWordCharacter()) {
        if (AtLineEnd()) {
          if (m_buffer->Lines().LineAt(m_state.cursorLine)->next) {
            ++m_state.cursorLine;
            m_state.cursorCol = 0;
          }
        } else {
          ++m_state.cursorCol;
        }
      }
    }
  }
  // Takes back the extra step made for the column block, so the cursor ends beside the place the
  // motion found.
  if (adjust) CharLeftStep();
  AfterMotion(extend);
}

void cEditPane::WordRight(bool extend) { WordMotion(true, extend); }
void cEditPane::WordLeft(bool extend) { WordMotion(false, extend); }

void cEditPane::SelectWord() {
  if (!m_buffer || !OnWordCharacter()) return;
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  uint16_t start = m_state.cursorCol;
  while (start > 0 && edpane_local::MotionWordChar(l->text[start - 1])) --start;
  uint16_t end = m_state.cursorCol;
  while (end < l->used && edpane_local::MotionWordChar(l->text[end])) ++end;
  // BeginMark anchors the block at the cursor, so the cursor goes to the word's start first and to
  // its end afterwards. A select mode already set is kept.
  m_state.cursorCol = start;
  BeginMark(m_state.selectMode ? m_state.selectMode : kSelectStream);
  m_state.cursorCol = end;
  m_state.cursorDisplayCol = CursorColumn();
  m_flags |= kRepCursorIntoView | kRepNow;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  CommonEnding();
}

void cEditPane::SelectLine() {
  if (!m_buffer) return;
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (!l) return;
  if (l->next) {
    // A sticky block that is already marked keeps its anchor and thus grows by this line;
    // otherwise the anchor goes to the line's start.
    if (!IsStickyBlock() || !BlockMarked()) {
      m_state.hasAnchor = true;
      m_state.anchorLine = m_state.cursorLine;
      m_state.anchorCol = 0;
      m_state.anchorDisplayCol = 0;
    }
    m_state.cursorCol = l->used;
    SetSelectMode(kSelectLine);
    m_state.selectionShown = true;
    m_state.caretOn = false;
  } else {
    // The last line: from its end back to its start, as a line block.
    if (!IsStickyBlock()) UnmarkBlock(false);
    // With the anchor at the end and the cursor at the start, the block covers the line although
    // no line follows it.
    m_state.cursorCol = l->used;
    if (!BlockMarked()) BeginMark(kSelectLine);
    m_state.cursorCol = 0;
    SetSelectMode(kSelectLine);
  }
  m_state.cursorDisplayCol = CursorColumn();
  m_flags |= kRepCursorIntoView | kRepNow;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  CommonEnding();
}

void cEditPane::SelectAll() {
  if (!m_buffer) return;
  // Two complete motions: the first goes to the start and the second extends from there to the
  // end.
  BufferStart(false);
  BufferEnd(true);
}

void cEditPane::WindowEdgeMotion(bool bottom) {
  if (!m_buffer) return;
  const bool extend = IsStickyBlock();
  if (!extend) UnmarkBlock(false);
  // Measured before the line changes, so that the cursor keeps its display column on the new line,
  // as far as that line reaches.
  const int32_t column = CursorColumn();
  const uint32_t count = m_buffer->Lines().Count();
  const uint32_t rows = static_cast<uint32_t>(std::max(1, m_visibleRows));
  m_state.cursorLine = bottom ? std::min(m_topLine + rows - 1, count ? count - 1 : 0) : m_topLine;
  SetCursorColumn(column);
  m_flags |= kRepCursorLine | ((extend || m_state.selectMode == kSelectColumn) ? kRepLater : 0);
  if (m_hwnd && BlockMarked()) InvalidateRect(m_hwnd, nullptr, FALSE);
  m_flags |= kRepCursorIntoView;
  CommonEnding();
}

void cEditPane::TopOfWindow() { WindowEdgeMotion(false); }
void cEditPane::BottomOfWindow() { WindowEdgeMotion(true); }

void cEditPane::PlaceCursorRow(int rowsAbove) {
  if (!m_buffer) return;
  const uint32_t back = static_cast<uint32_t>(std::max(0, rowsAbove));
  m_topLine = m_state.cursorLine > back ? m_state.cursorLine - back : 0;
  m_flags |= kRepCursorIntoView | kRepVScroll | kRepNow;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  CommonEnding();
}

void cEditPane::ToTop() { PlaceCursorRow(0); }
void cEditPane::ToCenter() { PlaceCursorRow(std::max(1, m_visibleRows) / 2); }
void cEditPane::ToBottom() { PlaceCursorRow(std::max(1, m_visibleRows) - 1); }

void cEditPane::WindowUp() {
  if (!m_buffer) return;
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (!l || !l->next) {
    GetEditPrompts()->Beep(MB_OK);
    CommonEnding();
    return;
  }
  // The top row is about to leave the window, so a cursor on it moves down first; elsewhere it
  // keeps its line while the text moves up.
  if (m_state.cursorLine == m_topLine) CursorDown();
  if (m_topLine + 1 < m_buffer->Lines().Count()) ++m_topLine;
  m_flags |= kRepCursorIntoView | kRepVScroll | kRepNow;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  CommonEnding();
}

void cEditPane::WindowDown() {
  if (!m_buffer) return;
  if (m_topLine == 0) {
    GetEditPrompts()->Beep(MB_OK);
    CommonEnding();
    return;
  }
  const uint32_t count = m_buffer->Lines().Count();
  const uint32_t rows = static_cast<uint32_t>(std::max(1, m_visibleRows));
  // The mirror case: a cursor on the bottom row, or on the last line if that comes earlier, moves
  // up before the view does.
  if (m_state.cursorLine == std::min(m_topLine + rows - 1, count - 1)) CursorUp();
  --m_topLine;
  m_flags |= kRepCursorIntoView | kRepVScroll | kRepNow;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  CommonEnding();
}

void cEditPane::KeyReleased() {
  using namespace edpane_local;
  if (!g_scrolled) return;
  g_scrolled = false;
  g_scrollStep = 1;
  // While a line motion is held, Update writes the line field only; this brings the other status
  // fields up to date.
  UpdateStatusFields(false);
}

void cEditPane::FollowOtherPanes(uint32_t line, int64_t lineDelta) {
  // Other panes of the buffer keep their cursors on the same text: lines below an edit that
  // added or removed lines move with it, and a cursor on a line that went stays on the edit line.
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer)) {
    if (p == this) continue;
    auto follow = [&](uint32_t& at, uint16_t* col) {
      if (lineDelta == 0 || at <= line) return;
      int64_t moved = static_cast<int64_t>(at) + lineDelta;
      if (moved <= static_cast<int64_t>(line)) {
        at = line;
        if (col) *col = 0;
      } else {
        at = static_cast<uint32_t>(moved);
      }
    };
    follow(p->m_state.cursorLine, &p->m_state.cursorCol);
    follow(p->m_state.anchorLine, &p->m_state.anchorCol);
    // The top line follows the same rule, so the other pane goes on showing the same text; it has
    // no column to reset.
    follow(p->m_topLine, nullptr);
    p->ClampCursor();
    p->m_flags |= kRepLater | kRepVScroll;
    p->ComputeStatusBits(false);
    if (p->m_hwnd) InvalidateRect(p->m_hwnd, nullptr, FALSE);
    p->Update();
  }
}

void cEditPane::AfterEdit(uint32_t line, int64_t lineDelta, bool comments) {
  // Comment states change from the edited line on, only as far as they differ from the stored ones.
  if (comments && m_buffer->Options().language != kLanguageNone)
    RescanCommentStatesFrom(m_buffer->Lines(), m_buffer->Lines().LineAt(line));
  // The flags are set before FollowOtherPanes and CommonEnding; the Update in the latter draws
  // this pane once the others have been adjusted.
  m_flags |= kRepCursorIntoView | kRepNow | (lineDelta ? kRepVScroll : 0);
  ComputeStatusBits(true);
  FollowOtherPanes(line, lineDelta);
  CommonEnding();
}

void cEditPane::OnChar(char c) {
  using namespace edpane_local;
  // Control codes are dropped, since keys such as Enter and Backspace have commands of their own.
  // The cast to unsigned lets characters of 128 and above through.
  if (static_cast<unsigned char>(c) < 32 || Current() != this || !m_buffer) return;
  if (g_typedKeyRecorder) g_typedKeyRecorder(c);
  BringCursorIntoView();
  // A closer typed with "&Check Delimiters" on is matched with its opener (edmatch).
  if ((c == '}' || c == ')' || c == ']') && m_buffer->Options().checkDelim) {
    edmatch::TypeCloser(this, c);
    return;
  }
  TypeCharacter(c);
}

void cEditPane::TypeCharacter(char c) {
  using namespace edpane_local;
  if (!m_buffer) return;
  if (m_buffer->IsReadOnly()) {
    GetEditPrompts()->Beep(0xFFFFFFFF);
    CommonEnding();
    return;
  }
  uint32_t before = m_buffer->Lines().Count();
  uint32_t line = m_state.cursorLine;
  // The character and the block it replaces undo together.
  cEditUndoList& undo = m_buffer->Lines().Undo();
  undo.SetGroup(NextUndoGroup());
  if (BlockMarked()) {
    sEditBlock b;
    GetBlock(&b);
    if (g_options.typingReplaces) {
      // Comment states have to be rescanned from the first line that changed, which is the block's
      // start if it lies above the cursor.
      line = std::min(line, b.startLine);
      DeleteBlockInGroup();
    } else {
      UnmarkBlock(true);
    }
  }
  // Done after the block is gone, because the deletion may have moved the cursor.
  MakeCursorReal();
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  uint32_t records = undo.RecordCount();
  bool ok;
  // Overwriting needs a character under the cursor; at the line's end the character is inserted
  // even in overwrite mode.
  if (g_overwrite && l && m_state.cursorCol < l->used) {
    ededit::RecordUndo(*m_buffer, &m_state, kUndoCharOverwritten);
    ok = ededit::Overwrite(*m_buffer, m_state.cursorLine, m_state.cursorCol, c);
  } else {
    ededit::RecordUndo(*m_buffer, &m_state, kUndoCharInserted);
    ok = ededit::InsertChars(*m_buffer, m_state.cursorLine, m_state.cursorCol, &c, 1);
  }
  if (ok) {
    ++m_state.cursorCol;
    m_buffer->NoteChange();
    m_flags |= kRepNow;
  } else if (undo.RecordCount() > records) {
    undo.FreeUndoRecord(undo.PopUndoRecord());
  }
  AfterEdit(line, static_cast<int64_t>(m_buffer->Lines().Count()) - before, true);
}

void cEditPane::MakeCursorReal() {
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (!l || m_state.cursorCol <= l->used) return;
  // A cursor right of its line's end: the line gets blanks up to it, each undone on its own.
  uint16_t want = m_state.cursorCol;
  // The cursor is pulled back to the real end and advances with each blank, so that the undo
  // records hold positions that exist in the line.
  m_state.cursorCol = l->used;
  while (m_state.cursorCol < want) {
    ededit::RecordUndo(*m_buffer, &m_state, kUndoCharInserted);
    if (!ededit::InsertChars(*m_buffer, m_state.cursorLine, m_state.cursorCol, " ", 1)) {
      cEditUndoList& undo = m_buffer->Lines().Undo();
      undo.FreeUndoRecord(undo.PopUndoRecord());
      break;
    }
    ++m_state.cursorCol;
    m_buffer->NoteChange();
  }
}

void cEditPane::Enter() {
  if (!m_buffer) return;
  if (BlockMarked() && edpane_local::g_options.typingReplaces) DeleteBlock();
  else if (BlockMarked()) UnmarkBlock(true);
  // Read after the block was removed, since the removal moves the cursor to the block's start.
  uint32_t line = m_state.cursorLine;
  if (ededit::Enter(*m_buffer, &m_state)) {
    m_flags |= kRepNow;
    AfterEdit(line, 1, true);
  } else {
    CommonEnding();
  }
}

void cEditPane::DeleteKey() {
  if (!m_buffer) return;
  if (BlockMarked()) {
    DeleteBlock();
    return;
  }
  uint32_t before = m_buffer->Lines().Count();
  uint32_t line = m_state.cursorLine;
  // Deleting at a line's end joins the next line and makes the difference -1; inside a line it is
  // 0. The cursor's line is the same before and after.
  if (ededit::DeleteChar(*m_buffer, &m_state))
    AfterEdit(line, static_cast<int64_t>(m_buffer->Lines().Count()) - before, true);
  else
    CommonEnding();
}

void cEditPane::BackspaceKey() {
  if (!m_buffer) return;
  if (BlockMarked()) {
    DeleteBlock();
    return;
  }
  uint32_t before = m_buffer->Lines().Count();
  // The cursor's line is read after the edit here: Backspace at column 0 joins the line to the one
  // above, and the cursor goes there with it.
  if (ededit::Backspace(*m_buffer, &m_state))
    AfterEdit(m_state.cursorLine, static_cast<int64_t>(m_buffer->Lines().Count()) - before, true);
  else
    CommonEnding();
}

void cEditPane::Undo() {
  if (!m_buffer) return;
  uint32_t before = m_buffer->Lines().Count();
  ededit::UndoGroup(*m_buffer, &m_state);
  ClampCursor();
  int64_t delta = static_cast<int64_t>(m_buffer->Lines().Count()) - before;
  m_flags |= kRepNow | kRepVScroll;
  // Undo may have removed lines in which other panes had their cursors, so these are clamped
  // before AfterEdit updates the panes.
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer)) p->ClampCursor();
  AfterEdit(m_state.cursorLine, delta, true);
}

void cEditPane::ToggleOverwrite() {
  edpane_local::g_overwrite = !edpane_local::g_overwrite;
  if (GetFocus() == m_hwnd) {
    // Overwrite mode can have a caret of another shape, so the caret of the focused pane is made
    // anew. The mode is shared, hence the status update of the whole list.
    DestroyCaret();
    CreatePaneCaret();
  }
  for (cEditPane* p = FirstPaneOf(nullptr); p; p = NextPaneOf(p, nullptr)) p->UpdateStatusFields(false);
}

// ---- blocks ----

void cEditPane::BeginMark(int32_t mode) {
  m_state.hasAnchor = true;
  m_state.anchorLine = m_state.cursorLine;
  m_state.anchorCol = m_state.cursorCol;
  // Column blocks take their edge from this display column, the other modes from the offset above.
  m_state.anchorDisplayCol = CursorColumn();
  // Set after the anchor: leaving column mode may switch off the virtual cursor, and ClampCursor
  // then brings cursor and anchor back into their lines together.
  SetSelectMode(mode);
  m_state.selectionShown = true;
  m_state.caretOn = false;
}

bool cEditPane::UnmarkBlock(bool force) {
  if (!m_state.selectionShown) return true;
  m_flags |= kRepLater;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  // Force ends a sticky block as well. Without it a sticky block survives and the answer is false,
  // though a repaint has been asked for.
  if (force) m_state.sticky = false;
  if (IsStickyBlock()) return false;
  m_state.selectionShown = false;
  m_state.hasAnchor = false;
  m_state.caretOn = true;
  SetSelectMode(kSelectStream);
  return true;
}

// The flag has effect only with Brief-compatible selection, so switching that option off ends the
// stickiness of blocks already marked.
bool cEditPane::IsStickyBlock() const { return m_state.sticky && edpane_local::g_options.briefSelect; }

void cEditPane::SetSelectMode(int32_t mode) {
  using namespace edpane_local;
  if (mode == m_state.selectMode) return;
  // Column blocks need positions right of the line ends. Bit 0 of modeFlags records that this pane
  // turned the virtual cursor on, so that leaving the mode does not switch it off for a user who
  // had set it.
  if (mode == kSelectColumn && !g_options.virtualCursor) {
    g_options.virtualCursor = 1;
    m_state.modeFlags |= 1;
  } else if (m_state.selectMode == kSelectColumn && (m_state.modeFlags & 1)) {
    g_options.virtualCursor = 0;
    m_state.modeFlags &= ~1u;
    // Without the virtual cursor no position stands right of its line's end.
    ClampCursor();
  }
  m_state.selectMode = mode;
}

bool cEditPane::ToggleSelectMode(int32_t mode) {
  using namespace edpane_local;
  if (!m_buffer) return false;
  ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
  // Asking for the mode that is already marked ends the block; another mode reshapes the block
  // around the same anchor.
  if (BlockMarked() && m_state.selectMode == mode) {
    ClearSelection();
    return false;
  }
  if (!BlockMarked()) {
    BeginMark(mode);
  } else {
    SetSelectMode(mode);
  }
  m_state.sticky = g_options.briefSelect != 0;
  static const char* const kNames[] = {"", "NormalMode", "ExclusiveMode", "LinesMode", "ColumnsMode"};
  if (mode >= 1 && mode <= 4) ShowStatusMessage(kNames[mode]);
  m_flags |= kRepNow | kRepCursorLine;
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  Update();
  return true;
}

void cEditPane::ClearSelection() {
  if (!m_buffer) return;
  ededit::RecordUndo(*m_buffer, &m_state, kUndoCursorMoved);
  if (!BlockMarked()) {
    m_state.sticky = false;
    SetSelectMode(kSelectStream);
    return;
  }
  UnmarkBlock(true);
  m_flags |= kRepNow;
  Update();
}

void cEditPane::MarkBlock(int32_t mode, uint32_t anchorLine, int32_t anchorColumn, uint32_t cursorLine,
                          int32_t cursorColumn) {
  if (!m_buffer) return;
  m_state.cursorLine = anchorLine;
  ClampCursor();
  SetCursorColumn(anchorColumn);
  BeginMark(mode);
  // SetCursorColumn may have cut the position at the line's end, as the mode was not set yet at
  // that point; the block's edge keeps the column asked for.
  m_state.anchorDisplayCol = anchorColumn;
  m_state.cursorLine = cursorLine;
  ClampCursor();
  SetCursorColumn(cursorColumn);
  m_state.cursorDisplayCol = cursorColumn;
  m_flags |= kRepNow;
  CommonEnding();
}

bool cEditPane::GetBlock(sEditBlock* out) const {
  if (!m_state.selectionShown || !m_buffer) return false;
  const cEditPaneState& s = m_state;
  // Tells which end comes first in the text. With equal positions the anchor counts as first and
  // the block is empty.
  bool anchorFirst = s.anchorLine < s.cursorLine || (s.anchorLine == s.cursorLine && s.anchorCol <= s.cursorCol);
  sEditBlock b;
  b.mode = s.selectMode;
  if (s.selectMode == kSelectColumn) {
    b.startLine = std::min(s.anchorLine, s.cursorLine);
    b.endLine = std::max(s.anchorLine, s.cursorLine);
    int32_t a = s.anchorDisplayCol, c = s.cursorDisplayCol;
    if (!edpane_local::g_options.virtualCursor) {
      // Without the virtual cursor the edges are the columns of the offsets.
      a = edpane_local::ColumnOf(m_buffer->Lines().LineAt(s.anchorLine), s.anchorCol, m_buffer->TabSize());
      c = CursorColumn();
    }
    // The block takes in the column of its right edge.
    b.startCol = static_cast<uint16_t>(std::clamp(std::min(a, c), 0, 0xFFFF));
    // Adding 1 makes the end exclusive: an anchor at column 5 and a cursor at 2 give 2 to 6, which
    // covers columns 2 to 5.
    b.endCol = static_cast<uint16_t>(std::clamp(std::max(a, c) + 1, 0, 0xFFFF));
  } else if (s.selectMode == kSelectLine) {
    b.startLine = std::min(s.anchorLine, s.cursorLine);
    uint32_t last = std::max(s.anchorLine, s.cursorLine);
    b.startCol = 0;
    if (last + 1 < m_buffer->Lines().Count()) {
      b.endLine = last + 1;
      b.endCol = 0;
    } else {
      b.endLine = last;
      b.endCol = m_buffer->Lines().LineAt(last)->used;
    }
  } else {
    b.startLine = anchorFirst ? s.anchorLine : s.cursorLine;
    b.startCol = anchorFirst ? s.anchorCol : s.cursorCol;
    b.endLine = anchorFirst ? s.cursorLine : s.anchorLine;
    b.endCol = anchorFirst ? s.cursorCol : s.anchorCol;
    // The exclusive mode leaves out the character under the cursor when the cursor ends the block.
    if (s.selectMode == kSelectExclusive && anchorFirst && !(s.anchorLine == s.cursorLine && s.anchorCol == s.cursorCol)) {
      sLineRec* l = m_buffer->Lines().LineAt(b.endLine);
      // At column 0 or at the line's end there is no character under the cursor to leave out, so
      // the end stays.
      if (l && b.endCol > 0 && b.endCol < l->used) --b.endCol;
    }
  }
  *out = b;
  return true;
}

bool cEditPane::CopyBlock() {
  if (!m_buffer) return false;
  sEditBlock b;
  bool marked = GetBlock(&b);
  bool copied = edblock::CopyBlock(*m_buffer, marked ? &b : nullptr, m_hwnd) != 0;
  // Brief-compatible selection: a copied block is done with.
  if (marked && edpane_local::g_options.briefSelect) {
    UnmarkBlock(true);
    Update();
  }
  return copied;
}

bool cEditPane::DeleteBlock() {
  if (!m_buffer) return false;
  sEditBlock b;
  if (!GetBlock(&b)) {
    GetEditPrompts()->PaneMessage("No block marked");
    return false;
  }
  if (m_buffer->IsReadOnly()) {
    GetEditPrompts()->Beep(MB_OK);
    return false;
  }
  uint32_t before = m_buffer->Lines().Count();
  // DeleteBlockInGroup leaves the choice of group to its caller; TypeCharacter uses that to undo
  // the block and the typed character together.
  m_buffer->Lines().Undo().SetGroup(NextUndoGroup());
  DeleteBlockInGroup();
  AfterEdit(b.startLine, static_cast<int64_t>(m_buffer->Lines().Count()) - before, true);
  return true;
}

void cEditPane::DeleteBlockInGroup() {
  sEditBlock b;
  if (!GetBlock(&b)) return;
  if (b.mode == kSelectColumn) {
    // Each line loses the columns of the block; undo puts them back column-wise.
    std::string text;
    cLineList& lines = m_buffer->Lines();
    uint16_t firstOffset = 0;
    // The text is gathered before anything is deleted, because the undo record needs it. Offsets
    // are worked out line by line, since tabs and short lines put the same columns at different
    // bytes.
    for (uint32_t i = b.startLine; i <= b.endLine; ++i) {
      sLineRec* l = lines.LineAt(i);
      if (!l) break;
      uint16_t s = std::min<uint16_t>(edblock::ColumnToOffset(l, b.startCol, m_buffer->TabSize()), l->used);
      uint16_t e = std::min<uint16_t>(edblock::ColumnToOffset(l, b.endCol, m_buffer->TabSize()), l->used);
      if (i == b.startLine) firstOffset = s;
      // Rows are separated by a line feed, and a line too short for the block gives an empty row,
      // so the text keeps one row per line.
      if (i > b.startLine) text += '\n';
      if (e > s) text.append(l->text + s, e - s);
    }
    // The recorded state is a copy with the block's corners as cursor and anchor; the pane's own
    // state changes after the deletion.
    cEditPaneState at = m_state;
    at.cursorLine = b.startLine;
    at.cursorCol = firstOffset;
    at.hasAnchor = true;
    at.anchorLine = b.endLine;
    at.anchorCol = firstOffset;
    ededit::RecordUndo(*m_buffer, &at, kUndoBlockDeleted, text.data(), static_cast<uint32_t>(text.size()));
    for (uint32_t i = b.startLine; i <= b.endLine; ++i) {
      sLineRec* l = lines.LineAt(i);
      if (!l) break;
      uint16_t s = std::min<uint16_t>(edblock::ColumnToOffset(l, b.startCol, m_buffer->TabSize()), l->used);
      uint16_t e = std::min<uint16_t>(edblock::ColumnToOffset(l, b.endCol, m_buffer->TabSize()), l->used);
      if (e > s) lines.DeleteRange(l, s, e);
    }
    m_state.cursorLine = b.startLine;
    m_state.cursorCol = firstOffset;
  } else {
    // Stream and line blocks: the characters from start to end, a line end counting one.
    uint32_t count = 0;
    cLineList& lines = m_buffer->Lines();
    sLineRec* l = lines.LineAt(b.startLine);
    // Within one line the count is the difference of the offsets. Over several it includes line
    // ends: from "abc", "de", "fgh" between 0,1 and 2,2 it is 3 + 3 + 2 = 8, the length of "bc",
    // "de" and "fg" with two line ends.
    if (b.startLine == b.endLine) {
      count = std::min<uint32_t>(b.endCol, l->used) - std::min<uint32_t>(b.startCol, l->used);
    } else {
      count = l->used - std::min<uint32_t>(b.startCol, l->used) + 1;
      uint32_t at = b.startLine + 1;
      for (l = l->next; l && at < b.endLine; l = l->next, ++at) count += l->used + 1u;
      if (l) count += std::min<uint32_t>(b.endCol, l->used);
    }
    std::string text = ededit::TextForward(*m_buffer, b.startLine, b.startCol, count);
    cEditPaneState at = m_state;
    at.cursorLine = b.startLine;
    at.cursorCol = b.startCol;
    // Undo puts the text back at the block's start and marks it again.
    at.hasAnchor = true;
    at.anchorLine = b.endLine;
    at.anchorCol = b.endCol;
    // The start and end recorded already span whole lines, so a line block is recorded as a stream
    // block.
    at.selectMode = b.mode == kSelectLine ? kSelectStream : b.mode;
    ededit::RecordUndo(*m_buffer, &at, kUndoBlockDeleted, text.data(), static_cast<uint32_t>(text.size()));
    ededit::DeleteForward(*m_buffer, b.startLine, b.startCol, count);
    m_state.cursorLine = b.startLine;
    m_state.cursorCol = b.startCol;
  }
  // The block goes with its select mode (a column block's virtual cursor too), sticky or not.
  UnmarkBlock(true);
  m_buffer->NoteChange();
  m_flags |= kRepNow;
}

bool cEditPane::CutBlock() {
  if (RefuseReadOnly()) return false;
  sEditBlock b;
  if (!GetBlock(&b)) {
    GetEditPrompts()->PaneMessage("No block marked");
    return false;
  }
  // Copied without Copy's Brief-compatible unmarking: the block is still there to delete.
  if (edblock::CopyBlock(*m_buffer, &b, m_hwnd) == 0) return false;
  return DeleteBlock();
}

bool cEditPane::Paste() {
  if (!m_buffer) return false;
  if (BlockMarked() && edpane_local::g_options.typingReplaces) DeleteBlock();
  // Counted after a replaced block has gone, so the difference passed to AfterEdit covers the
  // pasted lines alone; DeleteBlock has reported its own.
  uint32_t before = m_buffer->Lines().Count();
  uint32_t line = m_state.cursorLine;
  bool ok = edblock::Paste(*m_buffer, &m_state, m_hwnd);
  m_flags |= kRepNow;
  AfterEdit(line, static_cast<int64_t>(m_buffer->Lines().Count()) - before, true);
  return ok;
}

bool cEditPane::InsertTextAtCursor(const std::string& text) {
  if (!m_buffer) return false;
  uint32_t before = m_buffer->Lines().Count();
  uint32_t line = m_state.cursorLine;
  bool ok = edblock::InsertText(*m_buffer, &m_state, text, kSelectStream);
  m_flags |= kRepNow;
  AfterEdit(line, static_cast<int64_t>(m_buffer->Lines().Count()) - before, true);
  return ok;
}

bool cEditPane::Save() {
  if (!m_buffer) return false;
  bool ok = m_buffer->SaveBuffer();
  RefreshAfterSave();
  return ok;
}

void cEditPane::RefreshAfterSave() {
  if (!m_buffer) return;
  // The saved buffer's changed state is computed for all its panes first and written into their
  // fields next.
  ComputeStatusBits(true);
  UpdateStatusFields(true);
  // Trailing blanks may have gone from the cursor's line.
  for (cEditPane* p = FirstPaneOf(m_buffer); p; p = NextPaneOf(p, m_buffer)) {
    p->ClampCursor();
    p->Invalidate(4, true, false, false);
  }
  CommonEnding();
}

std::string cEditPane::GetWordAtCursor() const {
  if (!m_buffer) return std::string();
  sEditBlock b;
  uint32_t line = m_state.cursorLine;
  uint16_t col = m_state.cursorCol;
  // With a stream or line block marked, the word at the block's start is taken instead of the one
  // at the cursor.
  if (GetBlock(&b) && b.mode != kSelectColumn) {
    line = b.startLine;
    col = b.startCol;
  }
  sLineRec* l = m_buffer->Lines().LineAt(line);
  if (!l) return std::string();
  std::string word;
  GetTokenAt(l, col, &word, true);
  return word;
}

void cEditPane::SelectWordAtCursor() {
  sLineRec* l = m_buffer->Lines().LineAt(m_state.cursorLine);
  if (!l) return;
  uint16_t s = m_state.cursorCol, e = m_state.cursorCol;
  // On a word character the selection covers the word, otherwise the blanks and tabs around the
  // cursor. On punctuation with no blank beside it, start and end coincide and nothing is marked.
  if (s < l->used && edpane_local::IsWordChar(l->text[s])) {
    while (s > 0 && edpane_local::IsWordChar(l->text[s - 1])) --s;
    while (e < l->used && edpane_local::IsWordChar(l->text[e])) ++e;
  } else {
    while (s > 0 && (l->text[s - 1] == ' ' || l->text[s - 1] == '\t')) --s;
    while (e < l->used && (l->text[e] == ' ' || l->text[e] == '\t')) ++e;
  }
  if (e == s) return;
  m_state.cursorCol = s;
  BeginMark(kSelectStream);
  m_state.cursorCol = e;
  m_flags |= kRepNow;
}

// ---- keys ----

bool cEditPane::RunKey(UINT vk, bool shift, bool ctrl) {
  if (!m_buffer) return false;
  // Shift is passed on as the extend choice of the motions. The answer tells WndProc's side
  // whether the key was used; a key not taken goes to the default processing.
  switch (vk) {
    case VK_UP: CursorUp(shift); return true;
    case VK_DOWN: CursorDown(shift); return true;
    case VK_LEFT: CursorLeft(shift); return true;
    case VK_RIGHT: CursorRight(shift); return true;
    case VK_HOME: ctrl ? BufferStart(shift) : LineStart(shift); return true;
    case VK_END: ctrl ? BufferEnd(shift) : LineEnd(shift); return true;
    case VK_PRIOR: PageUp(shift); return true;
    case VK_NEXT: PageDown(shift); return true;
    case VK_DELETE: DeleteKey(); return true;
    case VK_BACK: BackspaceKey(); return true;
    case VK_RETURN: Enter(); return true;
    case VK_INSERT:
      if (ctrl) CopyBlock();
      else if (shift) Paste();
      else ToggleOverwrite();
      return true;
    default: break;
  }
  // The letter keys are commands with Control alone; without it they arrive as characters through
  // WM_CHAR.
  if (!ctrl) return false;
  switch (vk) {
    case 'Z': Undo(); return true;
    case 'C': CopyBlock(); return true;
    case 'X': CutBlock(); return true;
    case 'V': Paste(); return true;
    case 'S': Save(); return true;
    default: return false;
  }
}

// ---- mouse ----

void cEditPane::DragSelectTo(int x, int y) {
  using namespace edpane_local;
  if (!m_buffer) return;
  if (!BlockMarked()) {
    // Marking by dragging is the normal mode, never sticky.
    BeginMark(kSelectNormal);
    m_state.sticky = false;
  }
  int shape = g_overwrite ? g_options.caretOverwrite : g_options.caretInsert;
  // With a bar caret the position is the nearest gap between characters, otherwise the cell under
  // the mouse. Column and exclusive blocks are measured in cells, so they use the cell in either
  // case.
  bool nearest = shape == 2 && m_state.selectMode != kSelectColumn && m_state.selectMode != kSelectExclusive;
  int cw = CharWidth();
  int rel = x - LeftMargin();
  int col = std::clamp(nearest ? (rel + cw / 2) / cw : (rel < 0 ? 0 : rel / cw), 0, static_cast<int>(kMaxLeftColumn));
  int rows = std::max(1, m_visibleRows);
  if (y < 0 || y / LineHeight() >= rows) {
    // Automatic scrolling while the mouse stays outside the window: 2 lines a step, doubling
    // every 1.6 seconds, until a mouse message waits for the pane or the buffer's edge is reached.
    bool up = y < 0;
    int step = 2;
    ULONGLONG last = GetTickCount64();
    // Loops inside the handling of one mouse message, because a mouse at rest outside the window
    // sends no more. Update repaints after each step.
    for (;;) {
      uint32_t oldTop = m_topLine;
      uint32_t count = m_buffer->Lines().Count();
      if (up) {
        m_topLine = m_topLine > static_cast<uint32_t>(step) ? m_topLine - step : 0;
        m_state.cursorLine = m_topLine;
      } else {
        uint32_t maxTop = count > 0 ? count - 1 : 0;
        m_topLine = std::min(m_topLine + static_cast<uint32_t>(step), maxTop);
        m_state.cursorLine = std::min(m_topLine + static_cast<uint32_t>(rows - 1), count - 1);
      }
      // True once the last line is both the cursor's line and within the window; the cursor then
      // goes to the end of the text.
      bool atEnd = !up && m_state.cursorLine + 1 >= count && m_topLine + rows >= count;
      if (atEnd) {
        m_state.cursorCol = m_buffer->Lines().Last()->used;
      } else {
        SetCursorColumn(m_leftColumn + col);
      }
      m_flags |= kRepVScroll | kRepNow;
      Update();
      if (g_dragScrollHook) g_dragScrollHook(this);
      if (m_topLine == oldTop || atEnd) break;
      MSG msg;
      // The message is left in the queue, so the next mouse move or the button's release is
      // handled in the normal way after this returns.
      if (PeekMessageA(&msg, m_hwnd, WM_MOUSEFIRST, 0x209, PM_NOREMOVE)) break;
      ULONGLONG now = GetTickCount64();
      // The step is 2 lines at first, 4 after 1.6 seconds and 8 after 3.2.
      if (now - last >= kDragScrollDoubling) {
        step *= 2;
        last = now;
      }
    }
    return;
  }
  uint32_t line;
  int32_t column;
  PointToPosition(x, y, nearest, &line, &column);
  m_state.cursorLine = line;
  if (m_state.selectMode == kSelectColumn) {
    m_state.cursorDisplayCol = m_leftColumn + col;
    SetCursorColumn(m_leftColumn + col);
    // Set again because SetCursorColumn computes the display column from the offset, which can
    // fall short of the mouse's column; the block's edge should follow the mouse.
    m_state.cursorDisplayCol = m_leftColumn + col;
  } else {
    SetCursorColumn(column);
  }
  m_flags |= kRepNow;
  Update();
}

bool cEditPane::IsPointInBlock(int x, int y) const {
  sEditBlock b;
  if (!GetBlock(&b) || b.mode == kSelectColumn || x < LeftMargin()) return false;
  uint32_t line;
  int32_t column;
  PointToPosition(x, y, false, &line, &column);
  sLineRec* l = m_buffer->Lines().LineAt(line);
  if (!l) return false;
  uint16_t offset = edblock::ColumnToOffset(l, static_cast<uint32_t>(column), m_buffer->TabSize());
  // A point right of the text is not inside a stream block, although its line may be; a line block
  // covers the whole row.
  if (offset >= l->used && !(b.mode == kSelectLine)) return false;
  bool afterStart = line > b.startLine || (line == b.startLine && offset >= b.startCol);
  bool beforeEnd = line < b.endLine || (line == b.endLine && offset < b.endCol);
  return afterStart && beforeEnd;
}

bool cEditPane::CanAcceptDrop() const {
  return !(edpdrag::DragSourcePane() == this && m_buffer && m_buffer->IsReadOnly());
}

bool cEditPane::DropText(cPaneDragData* data, POINT screen, uint32_t* effect) {
  using namespace edpane_local;
  cEditPane* source = edpdrag::DragSourcePane();
  if (!source || !m_buffer || !data || !m_hwnd) return false;
  POINT client = screen;
  ScreenToClient(m_hwnd, &client);
  const bool fromHere = source == this;
  // A drop onto the dragged block itself changes nothing, and neither does one on a read-only
  // buffer. Both count as handled.
  if ((fromHere && IsPointInBlock(client.x, client.y)) || m_buffer->IsReadOnly()) {
    if (fromHere || !m_buffer->IsReadOnly()) *effect = edpdrag::kEffectNone;
    return true;
  }
  const int32_t mode = m_state.selectionShown ? m_state.selectMode : kSelectStream;
  std::unique_ptr<sDragRecord> record = data->Render(kDragText);
  auto* textRecord = static_cast<sTextDragRecord*>(record.get());
  if (!textRecord || !textRecord->memory) return false;
  std::string text;
  if (const char* bytes = static_cast<const char*>(GlobalLock(textRecord->memory))) {
    text = bytes;
    GlobalUnlock(textRecord->memory);
  }
  record.reset();
  // Where the text goes, before anything moves.
  const int shape = g_overwrite ? g_options.caretOverwrite : g_options.caretInsert;
  uint32_t line;
  int32_t column;
  PointToPosition(client.x, client.y, shape == 2, &line, &column);
  // Lines are inserted between lines, so a line block goes to the start of the line under the
  // mouse.
  uint16_t offset = mode == kSelectLine ? 0 : edblock::ColumnToOffset(m_buffer->Lines().LineAt(line), column, m_buffer->TabSize());
  const uint32_t countBefore = m_buffer->Lines().Count();
  uint32_t firstChanged = line;
  if (fromHere && *effect == edpdrag::kEffectMove) {
    // Moved within the pane: the block leaves first; a place after it moves up with the text
    // that follows the block.
    sEditBlock b;
    if (GetBlock(&b)) {
      if (b.mode != kSelectColumn) {
        const bool after = line > b.endLine || (line == b.endLine && offset >= b.endCol);
        if (after) {
          if (line == b.endLine) offset = static_cast<uint16_t>(b.startCol + (offset - b.endCol));
          line -= b.endLine - b.startLine;
        }
      }
      firstChanged = std::min(firstChanged, b.startLine);
      m_buffer->Lines().Undo().SetGroup(NextUndoGroup());
      DeleteBlockInGroup();
    }
  }
  // The block has already been removed here, so the drag is reported without an effect and its
  // source has nothing left to delete.
  if (fromHere) *effect = edpdrag::kEffectNone;
  UnmarkBlock(true);
  // A drop position computed before the deletion may now lie past the end, so it is brought back
  // into the text.
  line = std::min(line, m_buffer->Lines().Count() ? m_buffer->Lines().Count() - 1 : 0);
  if (const sLineRec* l = m_buffer->Lines().LineAt(line)) offset = std::min<uint16_t>(offset, l->used);
  m_state.cursorLine = line;
  m_state.cursorCol = offset;
  if (mode == kSelectColumn) {
    // The columns go in where the point was, right of a short line's end too (the line is
    // padded up to it).
    const int32_t startColumn = column;
    const uint32_t startLine = line;
    const sLineRec* l = m_buffer->Lines().LineAt(line);
    const int32_t endColumn = ColumnOf(l, l->used, m_buffer->TabSize());
    // Right of the line's end the offset counts the missing columns: a line of 10 characters
    // without tabs and a drop at column 15 give offset 15, which the insertion pads up to.
    m_state.cursorCol = column > endColumn ? static_cast<uint16_t>(std::min<int32_t>(l->used + (column - endColumn), 0xFFFF))
                                           : edblock::ColumnToOffset(l, static_cast<uint32_t>(column), m_buffer->TabSize());
    uint32_t rows = 0;
    int32_t width = 0;
    // Measures the dropped text, its rows and its widest row, to know which columns to mark after
    // the insertion.
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find_first_of("\r\n", at);
      width = std::max(width, static_cast<int32_t>((end == std::string::npos ? text.size() : end) - at));
      ++rows;
      if (end == std::string::npos) break;
      at = text.find_first_not_of("\r\n", end);
      if (at == std::string::npos) break;
    }
    edblock::InsertText(*m_buffer, &m_state, text, kSelectColumn);
    AfterEdit(firstChanged, static_cast<int64_t>(m_buffer->Lines().Count()) - countBefore, true);
    if (rows && width) MarkBlock(kSelectColumn, startLine, startColumn, startLine + rows - 1, startColumn + width - 1);
  } else {
    edblock::InsertText(*m_buffer, &m_state, text, mode == kSelectLine ? kSelectLine : kSelectStream);
    AfterEdit(firstChanged, static_cast<int64_t>(m_buffer->Lines().Count()) - countBefore, true);
    // The inserted text stays marked: from where it went in to where it ends.
    m_state.hasAnchor = true;
    m_state.anchorLine = line;
    m_state.anchorCol = offset;
    m_state.anchorDisplayCol = ColumnOf(m_buffer->Lines().LineAt(line), offset, m_buffer->TabSize());
    // The insertion of lines leaves the cursor on the line after them. A line block includes the
    // cursor's line, so the cursor steps back by one.
    if (mode == kSelectLine && m_state.cursorLine > line) --m_state.cursorLine;
    SetSelectMode(mode);
    m_state.selectionShown = true;
    m_state.caretOn = false;
    m_state.cursorDisplayCol = CursorColumn();
  }
  Invalidate(4, false, true, true);
  Update();
  return true;
}

void cEditPane::OnLButtonDown(WPARAM wp, int x, int y) {
  using namespace edpane_local;
  if (!m_buffer) return;
  // A press in a pane of a window that is active already takes the focus too (the mouse
  // activation gives it only when the press activates the window).
  if (GetFocus() != m_hwnd) SetFocus(m_hwnd);
  m_dragArmed = true;
  bool shift = (wp & MK_SHIFT) != 0;
  // While debugging, a press on a margin marker drags it: a breakpoint (copied with Control) or
  // the execution point.
  const POINT at{x, y};
  if (!shift && !edpdrag::DragSourcePane()) {
    // Kind 1 is asked for before kind 2, so it wins where both lie under the mouse; 0 means no
    // marker there.
    const int marker = edmarkers::MarkerAtPoint(this, at, 1) ? 1 : edmarkers::MarkerAtPoint(this, at, 2) ? 2 : 0;
    if (marker) {
      UnmarkBlock(true);
      PlaceCursorAt(x, y);
      edmarkers::BeginMarkerDrag(this, m_state.cursorLine, marker);
      const int result = edmarkers::RunMarkerDrag(this, at, marker == 1);
      edmarkers::EndMarkerDrag();
      // If the mouse did not move far enough to start a drag, the press goes on as an ordinary
      // click; a finished drag ends the handling here.
      if (result != kTextDragNotStarted) {
        EndPressDrag();
        return;
      }
    }
    const bool marked = BlockMarked();
    const bool inBlock = marked && IsPointInBlock(x, y);
    // While debugging a press drags the file and its line (to the debugger's windows); with
    // normal selection only a press left of the text without a block, or one inside a block.
    const bool debugging = edmarkers::IsDebugSessionActive() != 0;
    // The strip in which a press drags the line while debugging ends 5 pixels before the text.
    const int threshold = debugging ? LeftMargin() - 5 : 0;
    // Without the normal-selection option each press while debugging starts this drag. With it,
    // just two cases are left: no block and a press left of the threshold, or a press inside the
    // block.
    const bool debugDrag =
        debugging && !(g_options.debugNormalSelect && (marked || x >= threshold) && (!marked || !inBlock));
    int result = kTextDragNotStarted;
    uint32_t taken = 0;
    if (!marker && debugDrag) {
      UnmarkBlock(true);
      PlaceCursorAt(x, y);
      cTextDragData data(this);
      result = edpdrag::RunDrag(this, &data, edpdrag::kCursorDebugDrag, 0, edpdrag::kEffectMove, &taken);
    } else if (!marker && inBlock) {
      // A press inside the block may start a drag of its text.
      const bool readOnly = m_buffer->IsReadOnly();
      const bool copy = (wp & MK_CONTROL) != 0;
      if (g_textDrag) {
        sEditBlock b;
        GetBlock(&b);
        result = g_textDrag(this, edblock::GetBlockText(*m_buffer, b), copy);
        taken = kDragText;
      } else {
        cTextDragData data(this);
        result = edpdrag::RunDrag(this, &data, readOnly ? edpdrag::kCursorTextCopy : edpdrag::kCursorTextMove,
                                  edpdrag::kCursorTextCopy, copy ? edpdrag::kEffectCopy : edpdrag::kEffectMove, &taken);
      }
      // Only text the target took leaves its place (a move) or its mark (a copy).
      if (result != kTextDragNotStarted && taken == kDragText && m_buffer) {
        if (result == kTextDragMoved && !m_buffer->IsReadOnly()) DeleteBlock();
        else if (result == kTextDragCopied) UnmarkBlock(false);
      }
    }
    // A drag has used up the press, so the code below must not move the cursor or capture the
    // mouse.
    if (result != kTextDragNotStarted) {
      EndPressDrag();
      return;
    }
  }
  if (!shift) UnmarkBlock(false);
  // Capturing brings the mouse moves outside the window too, which DragSelectTo needs for its
  // scrolling. While m_captured is set, Update leaves anchor and block alone, even when the cursor
  // comes back to the anchor.
  SetCapture(m_hwnd);
  m_captured = true;
  int shape = g_overwrite ? g_options.caretOverwrite : g_options.caretInsert;
  bool nearest = shape == 2;
  uint32_t line;
  int32_t column;
  PointToPosition(x, y, nearest, &line, &column);
  bool margin = x < LeftMargin() && y > 0;
  if (margin) {
    // A sticky block gives way to the line the margin click marks.
    m_state.sticky = false;
    UnmarkBlock(false);
  } else if (g_options.briefSelect && !shift) {
    UnmarkBlock(true);
  }
  if (margin) {
    // A click in the margin marks the whole line.
    m_state.cursorLine = line;
    m_state.cursorCol = 0;
    BeginMark(kSelectLine);
  } else if (shift) {
    // A click with Shift extends the block, or starts one at the present cursor, before the cursor
    // moves to the mouse.
    if (!BlockMarked()) BeginMark(kSelectStream);
    m_state.cursorLine = line;
    SetCursorColumn(column);
  } else {
    m_state.cursorLine = line;
    SetCursorColumn(column);
  }
  m_flags |= kRepNow;
  CommonEnding();
}

// ---- messages ----

LRESULT CALLBACK cEditPane::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    auto* pane = static_cast<cEditPane*>(cs->lpCreateParams);
    // The link from window to pane is made in this message. Messages that come earlier find no
    // pane and go to the default processing.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    if (pane) pane->m_hwnd = hwnd;
  }
  auto* pane = reinterpret_cast<cEditPane*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!pane) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(TextFont());
  static const UINT cellMessage = panetext::PaneCellMessage();
  if (msg == cellMessage)
    return wp == 1 ? LeftMargin() : MAKELRESULT(CharWidth(), LineHeight());
  // The last message of a window: pointers are cleared in both directions, so the pane's
  // destructor does not destroy the window a second time.
  if (msg == WM_NCDESTROY) {
    if (pane->m_help) pane->m_help->Detach();
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    pane->m_hwnd = nullptr;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return pane->OnMessage(msg, wp, lp);
}

LRESULT cEditPane::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  using namespace edpane_local;
  if (m_orphaned || !m_buffer) return DefWindowProcA(m_hwnd, msg, wp, lp);
  // Carries out a restore put off by ResumePanesOf, before the message can act on the cursor.
  if (m_restorePending) RestorePosition(m_restorePropagate, false);
  if (HoldsReloadPosition()) return DefWindowProcA(m_hwnd, msg, wp, lp);
  if (g_messageTracker) g_messageTracker(this, msg, wp, lp);
  bool input = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR || msg == WM_LBUTTONDOWN ||
               msg == WM_MBUTTONDOWN || msg == WM_RBUTTONDOWN;
  // A buffer without a file name (an empty file spec, not an untitled text) takes no input.
  if (input && m_buffer->Path().empty() && !m_buffer->UntitledNumber()) return DefWindowProcA(m_hwnd, msg, wp, lp);
  // When no pane is current, the first message makes this one current. WM_SETFOCUS is left out
  // because its own case compares with the former current pane.
  if (!Current() && msg != WM_SETFOCUS) MakeCurrent();
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_MBUTTONDOWN ||
      msg == WM_RBUTTONDOWN) {
    ShowStatusMessage("");
    ClearHighlightedLine();
  }
  // Each message starts with clean command flags; g_prevCmdFlags stays, since messages such as
  // WM_PAINT come between two key presses of a run.
  g_cmdFlags = 0;
  // The coordinates are signed 16-bit values: with the mouse captured they become negative left of
  // or above the window.
  int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  switch (msg) {
    // The pane does not close on its own; without this case the default processing would destroy
    // the window.
    case WM_CLOSE: return 0;
    // Claims the background as erased, because painting fills the rows completely; erasing first
    // would make them flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_CHAR: OnChar(static_cast<char>(wp)); return 0;
    case WM_KEYDOWN:
      if (g_builtInKeys && RunKey(static_cast<UINT>(wp), (GetKeyState(VK_SHIFT) & 0x8000) != 0,
                                  (GetKeyState(VK_CONTROL) & 0x8000) != 0))
        return 0;
      break;
    // The default processing sees the release too (the Applications key asks for the context
    // menu there).
    case WM_KEYUP: KeyReleased(); break;
    case WM_SYSKEYUP: KeyReleased(); break;
    case WM_LBUTTONDOWN: OnLButtonDown(wp, x, y); return 0;
    case WM_MOUSEMOVE:
      if ((wp & MK_LBUTTON) && m_dragArmed) {
        DragSelectTo(x, y);
        CommonEnding();
      }
      return 0;
    case WM_LBUTTONUP:
      m_dragArmed = false;
      if (m_captured) {
        m_captured = false;
        ReleaseCapture();
      }
      // A press and release at one place leaves an empty block, which is dropped here. A line
      // block is kept, as its line is marked even with anchor and cursor together.
      if (BlockMarked() && m_state.anchorLine == m_state.cursorLine && m_state.anchorCol == m_state.cursorCol &&
          m_state.selectMode != kSelectLine)
        UnmarkBlock(false);
      CommonEnding();
      return 0;
    case WM_LBUTTONDBLCLK:
      if (x < LeftMargin()) {
        m_state.cursorCol = 0;
        BeginMark(kSelectLine);
        m_flags |= kRepNow;
      } else {
        SelectWordAtCursor();
      }
      CommonEnding();
      return 0;
    case WM_RBUTTONDOWN:
      // A right click inside or outside a marked block leaves the block for the context menu's
      // commands; without one it moves the cursor to the mouse.
      if (!BlockMarked()) {
        PlaceCursorAt(x, y);
        CommonEnding();
      }
      return 0;
    case WM_RBUTTONUP: {
      // The view that holds the pane shows its context menu.
      POINT at{x, y};
      ClientToScreen(m_hwnd, &at);
      // This message goes through OnMessage to the default processing, which passes it on to the
      // parent window.
      SendMessageA(m_hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd), MAKELPARAM(at.x, at.y));
      return 0;
    }
    case WM_VSCROLL: OnVScroll(LOWORD(wp)); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wp), static_cast<short>(HIWORD(wp))); return 0;
    case WM_SETFOCUS:
      if (m_view) m_view->SetActive(true);
      // The pane that was current draws its cursor line in the special colours only while it is
      // current, so it is repainted when another takes over.
      if (Current() && Current() != this && Current()->m_hwnd) InvalidateRect(Current()->m_hwnd, nullptr, FALSE);
      MakeCurrent();
      ClampCursor();
      CreatePaneCaret();
      m_flags |= kRepNow;
      Update();
      return 0;
    case WM_KILLFOCUS:
      // Windows gives a thread's windows one caret to share, so the pane destroys its own on
      // losing the focus and makes a new one on WM_SETFOCUS.
      if (m_hasCaret) {
        HideCaret(m_hwnd);
        DestroyCaret();
        m_hasCaret = false;
      }
      m_dragArmed = false;
      if (m_view) m_view->SetActive(false);
      return 0;
    case WM_MOUSEACTIVATE: {
      LRESULT answer = DefWindowProcA(m_hwnd, msg, wp, lp);
      bool hadFocus = GetFocus() == m_hwnd;
      if (!hadFocus && (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT)) return answer;
      SetFocus(m_hwnd);
      if (hadFocus) return MA_ACTIVATE;
      // The click that activates the window is swallowed while a block is marked; as a normal
      // press it would unmark the block.
      if (BlockMarked() && LOWORD(lp) == HTCLIENT) return MA_ACTIVATEANDEAT;
      return MA_ACTIVATE;
    }
    case WM_SIZE:
      ComputeGeometry();
      if (GetFocus() == m_hwnd) PlaceCaret();
      // The rows and columns that fit have changed, so the scroll bars are brought up to date. The
      // text itself is repainted by the WM_PAINT that follows for newly exposed parts.
      m_flags |= kRepVScroll | kRepHScroll;
      UpdateScrollBars();
      return 0;
    default: break;
  }
  return DefWindowProcA(m_hwnd, msg, wp, lp);
}
