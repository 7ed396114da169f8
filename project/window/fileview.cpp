// The project window's file view (fileview.h).
#include "fileview.h"

#include <cstdio>
#include <vector>

#include "atrium/hostrec.h"
#include "dragwnd.h"
#include "filemenu.h"
#include "headerrules.h"
#include "listlayout.h"
#include "prjframewnd.h"
#include "prjmodules.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace prjwin {

namespace {
// Shows the files of a document's current group as a sorted, owner-drawn list under a header whose
// columns can be sorted, resized, moved and switched on. Fill puts item pointers into the list
// box, and the list box comes back through ViewProc and OnView to have them compared, drawn and
// searched. Header and rows share layout_, so a change made in the header has to repaint both
// windows. Attach subscribes to the document, whose notices end in Fill, either at once or through
// a posted message. Create must run before Attach, because the rows need the list window;
// destroying the window ends the subscriptions and saves the layout.
constexpr char kFvViewClass[] = "Peerline File View Class";
constexpr char kFvListClass[] = "Peerline File Listbox Class";
constexpr char kFvHeaderClass[] = "Peerline Column Box Class";
// Posted by the document callback in Attach, so that a burst of changes ends in one Fill from the
// message loop.
constexpr UINT kFvRefill = WM_USER + 1;
// Split at the bars, a title's place is its column number, not its place on screen: PaintHeader
// and the column menu index by column. A title added or moved here must match the numbering in
// filecols.
constexpr char kFvTitles[] = "Name|Ext|Path|Date|Time|Parsed|EXE/DLL|Virtual";
WNDPROC g_fvListBase = nullptr;

// The file list box: the right button opens the file list's menu; a change of focus repaints the
// selected rows (their colours follow the focus); everything else is the system list box's.
LRESULT CALLBACK FvListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The view pointer sits in the parent's user data, so the list must stay a direct child of the
  // view window. It is null once ViewProc has seen WM_NCDESTROY, hence the test before the menu is
  // opened.
  auto* view = reinterpret_cast<FileView*>(GetWindowLongPtrA(GetParent(hwnd), GWLP_USERDATA));
  switch (msg) {
    case WM_RBUTTONDOWN:
      if (view) {
        // The halves are cast to short because client coordinates are signed; on monitors left of
        // or above the main one the screen point can be negative too.
        POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &screen);
        ShowFileListMenu(*view, GetAncestor(hwnd, GA_ROOT), screen);
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The system procedure goes first so that the list box has finished its own focus work
      // before the selected rows are asked for and drawn again.
      LRESULT r = CallWindowProcA(g_fvListBase, hwnd, msg, wp, lp);
      const int n = static_cast<int>(CallWindowProcA(g_fvListBase, hwnd, LB_GETSELCOUNT, 0, 0));
      if (n > 0) {
        // LB_GETSELITEMS writes row numbers into a buffer of the caller's, so it is sized by the
        // count just fetched. With nothing selected the count is 0 and the block is skipped.
        std::vector<int> rows(static_cast<size_t>(n));
        CallWindowProcA(g_fvListBase, hwnd, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
        for (int row : rows) {
          RECT rc;
          if (CallWindowProcA(g_fvListBase, hwnd, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc)) != LB_ERR)
            InvalidateRect(hwnd, &rc, FALSE);
        }
        // Paints the invalidated rows now instead of waiting for the queue to run empty, so the
        // old colours don't linger. DrawRow picks the colours by comparing GetFocus with list_.
        UpdateWindow(hwnd);
      }
      return r;
    }
    default:
      break;
  }
  return CallWindowProcA(g_fvListBase, hwnd, msg, wp, lp);
}

// Runs once per process, however many views are created. The procedures come in as parameters
// because they are members of FileView, which this helper has no access to.
void FvRegister(WNDPROC view, WNDPROC header) {
  static bool done = false;
  if (done) return;
  done = true;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = view;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kFvViewClass;
  RegisterClassA(&wc);
  // Without CS_VREDRAW: a change of width must redraw the whole strip, since the chooser button
  // hangs on its right edge.
  wc.style = CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = header;
  wc.lpszClassName = kFvHeaderClass;
  RegisterClassA(&wc);
  // The file list box: the system list box's procedure under a class of its own.
  WNDCLASSA lb{};
  if (GetClassInfoA(nullptr, "ListBox", &lb)) {
    // Has to be stored before a window of the new class exists, since FvListProc hands its very
    // first messages on to it.
    g_fvListBase = lb.lpfnWndProc;
    lb.lpfnWndProc = FvListProc;
    lb.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    lb.cbClsExtra = 0;
    lb.cbWndExtra = 10;
    lb.hInstance = inst;
    lb.hIcon = nullptr;
    lb.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // No background brush: DrawRow fills the rows itself.
    lb.hbrBackground = nullptr;
    lb.lpszMenuName = nullptr;
    lb.lpszClassName = kFvListClass;
    RegisterClassA(&lb);
  }
}

// The space left inside a sizing frame once a border is taken off both sides. With a frame of 4
// and a border of 1 this gives 4 - 2 = 2, and FvTitleRoom then gives 2 * 2 + 2 * 1 = 6.
int FvMargin() { return GetSystemMetrics(SM_CXFRAME) - 2 * GetSystemMetrics(SM_CXBORDER); }
// Inner margins x and x2 and both borders: the room around a header title.
int FvTitleRoom() { return 2 * FvMargin() + 2 * GetSystemMetrics(SM_CXBORDER); }
// The width handed to headerrules::OnGrip, which tells a press that resizes from one that sorts or
// moves. Press, click and cursor must use the same value, or the cursor would promise something
// else than the button does.
int FvGrip() { return GetSystemMetrics(SM_CXFRAME); }
}  // namespace

FileView::FileView() = default;

// Destroying the window already runs StopFollowing and Detach from WM_DESTROY; the calls after it
// cover a view whose window was never made or has gone before, and find zero ids otherwise. Both
// must happen while the object lives, since the callbacks hold `this`. The fonts go last, when no
// window uses them.
FileView::~FileView() {
  if (hwnd_) DestroyWindow(hwnd_);
  StopFollowing();
  Detach();
  if (ownFonts_) {
    DeleteObject(font_);
    DeleteObject(sortFont_);
  } else if (ownSortFont_) {
    DeleteObject(sortFont_);
  }
}

// Takes a font that stays the caller's and measures everything that depends on it again. A null
// font is ignored. Before Create there is no list, so the font is merely kept and Create measures
// it.
void FileView::SetListFont(HFONT list) {
  if (!list) return;
  if (ownFonts_) {
    // The two fonts made in Create are owned as a pair. When the list font is replaced the pair is
    // split: the bold title font stays in use, and ownSortFont_ remembers that it still has to be
    // deleted.
    DeleteObject(font_);
    ownFonts_ = false;
    ownSortFont_ = true;
  }
  font_ = list;
  if (!list_) return;
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  textHeight_ = tm.tmHeight;
  // Needs the new textHeight_, and must come before the item height is sent, because it computes
  // rowHeight_.
  RowMetrics();
  SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageA(list_, LB_SETITEMHEIGHT, 0, rowHeight_);
  RECT r;
  GetClientRect(hwnd_, &r);
  // HeaderHeight follows the text height, so the header grows or shrinks and the list takes up
  // what is left below it.
  MoveWindow(header_, 0, 0, r.right, HeaderHeight(), TRUE);
  MoveWindow(list_, 0, HeaderHeight(), r.right, r.bottom - HeaderHeight(), TRUE);
  InvalidateRect(list_, nullptr, TRUE);
}

// The row pictures: bitmap 103 of this library, 16 pictures in a 4 by 4 grid.
void FileView::LoadPictures() {
  pictures_.SetBitmap(LoadBitmapA(pf::ThisModule(), MAKEINTRESOURCEA(kFvPicturesId)));
  pictures_.SetGrid(4, 4);
  pictures_.PrepareCells();
}

// A row is as high as the picture or the text, whichever is higher, the other centred in it; the
// columns start right of the picture.
void FileView::RowMetrics() {
  // With text 13 high and a picture of 16 the row is 16, pictureTop_ is 0 and DrawRow sets the
  // text (16 - 13) / 2 = 1 down. With text 20 high the row is 20, the picture starts 2 down and
  // the text at 0.
  const int picture = pictures_.CellHeight();
  rowHeight_ = textHeight_ > picture ? textHeight_ : picture;
  pictureTop_ = (rowHeight_ - picture) / 2;
  layout_.SetOrigin(pictures_.CellWidth());
  layout_.SetUnit(1);
}

namespace {
// The Java project's main class (an application's, named package.Class) or page (an applet's,
// named relative to the project), as Mark as Main stores it.
bool FvIsMainClass(const CPrjFileItem& item) {
  if (!item.node.name || !ISJAVAPROJECT()) return false;
  const char* main = roster::Options().current ? roster::Options().current->var.Text(varopt::kProgramName) : nullptr;
  if (!main || !*main) return false;
  // For an application the stored name is a class, so it is turned into a path first and matched
  // against the node. The other branch makes the stored page name a full one and compares it
  // without regard to case.
  if (GETPROJECTTYPE() == 24) {
    char cls[MAX_PATH];
    MakePathFromPackage(cls, sizeof cls, main);
    return MainClassMatchesTarget(&item.node, cls) != FALSE;
  }
  char full[MAX_PATH];
  QUALIFYFILENAME(main, full);
  return lstrcmpiA(full, item.node.name) == 0;
}
}  // namespace

// Gathers the facts filecols::RowImage chooses from. A file with no module state can merely be the
// main class; one with a module state gets the debugger's facts instead. Without a host the facts
// keep their initial values. DrawRow calls this for each row it draws, so it should stay cheap.
int FileView::RowPicture(const CPrjFileItem& item) const {
  filecols::RowImageFacts facts;
  if (item.node.moduleState == 0) facts.mainClass = FvIsMainClass(item);
  const atrium::PROJECTHOSTINFO* host = FrameHost();
  if (item.node.moduleState != 0 && host) {
    // The flag is reached through a pointer that may itself be null, which counts as not
    // debugging.
    facts.debugging = host->pbDebugActive && *host->pbDebugActive;
    const int module = item.node.moduleId;
    if (facts.debugging && host->pfnProjectLineMarker && host->pfnGetWindowRecord) {
      // The status query reads the module from the project window's view entry.
      HWND frame = GetAncestor(hwnd_, GA_ROOT);
      // The host's function table passes integers, so the frame handle goes in as one and the
      // answer comes back as a pointer to a pointer. Each level is tested before the module number
      // is written, and the write must precede the query.
      auto** entry = reinterpret_cast<prjframe::HostViewEntry**>(host->pfnGetWindowRecord(reinterpret_cast<intptr_t>(frame), 0, 0, 0, 0));
      if (entry && *entry && (*entry)->state) {
        (*entry)->state->moduleIndex = static_cast<int16_t>(module);
        (*entry)->state->traceModule = static_cast<int16_t>(module);
        // The low byte of the answer is a character, and a space there means the module has no
        // status to show.
        facts.statusBlank = (host->pfnProjectLineMarker(reinterpret_cast<intptr_t>(*entry), 0, 0, 0, 0) & 0xFF) == ' ';
      }
    }
    if (host->pfnIsSteppable) facts.moduleMarked = host->pfnIsSteppable(module, 0, 0, 0, 0) != 0;
  }
  return filecols::RowImage(item, facts);
}

// Measures with the given font, or with the list font when it is null. The old font goes back into
// the DC before the release, so that none of ours stays selected in it.
int FileView::TextWidth(HFONT font, const std::string& text) const {
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font ? font : font_);
  SIZE s{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  return s.cx;
}

// Text height plus eight horizontal borders: 13 with a border of 1 gives 21. It is computed on
// every call, so it follows a change of textHeight_ without being stored.
int FileView::HeaderHeight() const { return textHeight_ + 8 * GetSystemMetrics(SM_CYBORDER); }

// The order matters: the font gives the text height, the pictures and that height give the row
// height, and the layout is read before the header is there to paint it. Returns null when the
// view window can't be made.
HWND FileView::Create(HWND parent, const RECT& rect, const std::string& iniPath) {
  FvRegister(ViewProc, HeaderProc);
  iniPath_ = iniPath;
  // Fonts set beforehand through SetFonts or SetListFont are kept. Otherwise a plain and a bold
  // font are made and owned here; the negative height asks for characters 11 pixels high, not
  // counting the internal leading.
  if (!font_) {
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpyA(lf.lfFaceName, "MS Sans Serif");
    font_ = CreateFontIndirectA(&lf);
    lf.lfWeight = FW_BOLD;
    sortFont_ = CreateFontIndirectA(&lf);
    ownFonts_ = true;
  }
  // `this` travels as the creation parameter, and ViewProc stores it and hwnd_ while this call is
  // still running. WM_SIZE can arrive before the two children exist, which is why OnView tests
  // them.
  hwnd_ = CreateWindowExA(0, kFvViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, GetModuleHandleA(nullptr), this);
  if (!hwnd_) return nullptr;
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  textHeight_ = tm.tmHeight;
  layout_.Init(filecols::kColumnCount, 100);
  LoadPictures();
  RowMetrics();
  std::vector<std::string> titles = listlayout::SplitTitles(kFvTitles);
  // The default widths come from the titles as measured in the list font plus FvTitleRoom, so the
  // font has to be settled by now.
  listlayout::Defaults defaults =
      listlayout::DefaultTexts(titles, FvTitleRoom(), [this](const std::string& s) { return TextWidth(font_, s); });
  if (!iniPath_.empty())
    listlayout::Load(layout_, iniPath_, listlayout::Keys(), defaults);
  else {
    // With no settings file the defaults serve both as the stored text and as the fallback; Recalc
    // then works out the column edges.
    layout_.ReadOrder(defaults.order, defaults.order);
    layout_.ReadWidths(defaults.widths, defaults.widths);
    layout_.Recalc();
  }
  header_ = CreateWindowExA(0, kFvHeaderClass, kFvTitles, WS_CHILD | WS_VISIBLE, 0, 0, rect.right - rect.left, HeaderHeight(),
                            hwnd_, reinterpret_cast<HMENU>(static_cast<intptr_t>(kHeaderId)), GetModuleHandleA(nullptr), this);
  // LBS_SORT on an owner-drawn list without LBS_HASSTRINGS keeps the bare item pointers and asks
  // for their order through WM_COMPAREITEM. LBS_WANTKEYBOARDINPUT brings WM_CHARTOITEM for the
  // typed prefix. The list asks for its row height while being created, so RowMetrics must have
  // run.
  list_ = CreateWindowExA(0, kFvListClass, "",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_SORT | LBS_EXTENDEDSEL |
                              LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_DISABLENOSCROLL,
                          0, HeaderHeight(), rect.right - rect.left, rect.bottom - rect.top - HeaderHeight(), hwnd_,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
  SendMessageA(list_, LB_SETITEMHEIGHT, 0, rowHeight_);
  // Setting a timer that is already running starts its second afresh. WM_TIMER in OnView stops it
  // and tells typing_.
  typing_ = filecols::TypeAhead([this](bool) { SetTimer(hwnd_, kTypingTimer, 1000, nullptr); });
  return hwnd_;
}

// Both fonts stay the caller's, so the ones owned here are deleted, whether the pair or the title
// font alone, and both flags end up false. Nothing is measured here; Create and SetListFont do
// that.
void FileView::SetFonts(HFONT list, HFONT sortTitle) {
  if (ownFonts_) {
    DeleteObject(font_);
    DeleteObject(sortFont_);
    ownFonts_ = false;
  } else if (ownSortFont_) {
    DeleteObject(sortFont_);
  }
  ownSortFont_ = false;
  font_ = list;
  sortFont_ = sortTitle;
  if (list_) SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  if (header_) InvalidateRect(header_, nullptr, TRUE);
}

void FileView::SaveLayout() {
  if (!iniPath_.empty()) listlayout::Save(layout_, iniPath_, listlayout::Keys());
}

// Groups and null are never hidden. A file of none of the three kinds has no switch and stays. One
// that is both a compiler and a parser dependency stays while either switch is 0 and goes once
// both are set. The current options must exist when a file is passed.
bool IsHiddenItem(const CPrjItem* item) {
  if (!item || item->IsGroupItem()) return false;
  const FILENODE& n = static_cast<const CPrjFileItem*>(item)->node;
  const tagALL_OPT& o = roster::Options().current->opt;
  // Each kind the file is must be switched off for it to go.
  bool candidate = false, shown = false;
  auto kind = [&](bool is, int32_t dontShow) {
    if (!is) return;
    candidate = true;
    if (!dontShow) shown = true;
  };
  kind((n.flags & kNodeCompilerDep) != 0, o.projectWord2);  // byte 1752
  kind((n.flags & kNodeParserDep) != 0, o.projectWord3);    // byte 1756
  kind(n.moduleState != 0, o.projectWord1);                 // byte 1748
  return candidate && !shown;
}

// Rebuilds the rows from the document's current group; a null document or group leaves the list
// empty. The document is remembered even before the list exists. Selection and caret are lost, as
// the content is reset.
void FileView::Fill(CProjectmDoc* doc) {
  doc_ = doc;
  if (!list_) return;
  // Drawing is held back while rows are added one by one; the list must be switched on again and
  // invalidated afterwards, or it would keep its old picture.
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list_, LB_RESETCONTENT, 0, 0);
  if (doc && doc->currentGroup)
    for (CPrjItem* i = doc->currentGroup->firstChild; i; i = i->next)
      if (!i->IsGroupItem() && !IsHiddenItem(i)) SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(i));
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

// Leaves the old document first, so the view is never subscribed twice. With null it stays
// unsubscribed, but the watcher lives on and attaches the next document that is created.
void FileView::Attach(CProjectmDoc* doc) {
  Detach();
  doc_ = doc;
  // Closing a project destroys its document and the next project gets a new one: the view moves
  // to it, or its list would stay empty for every project made or opened afterwards.
  if (!watcher_)
    watcher_ = roster::AddDocumentWatcher([this](const char* what) {
      // The comparison with doc_ skips a document that is attached already. The nested Attach
      // finds watcher_ set and adds no second watcher.
      if (what && std::strcmp(what, "created") == 0 && roster::ProjectDocument() != doc_) Attach(roster::ProjectDocument());
    });
  if (!doc) return;
  viewId_ = doc->AddView([this](const char* what) {
    // Members that went (a removed file, a new document) take their rows with them at once: a
    // row must never outlive its item, not even until the posted refill or while refreshing is
    // off.
    if (what && std::strcmp(what, "gone") == 0) {
      // The document itself goes: no row, and no document, stays.
      if (list_) SendMessageA(list_, LB_RESETCONTENT, 0, 0);
      // Cleared so that a later Detach doesn't try to remove the view from a document that has
      // gone.
      doc_ = nullptr;
      viewId_ = 0;
      return;
    }
    // These notices refill at once even with refreshing off. The missed mark is still set then, so
    // that switching it on again fills the list once more.
    if (what && (std::strcmp(what, "new") == 0 || std::strcmp(what, "remove") == 0)) {
      Fill(doc_);
      if (!autoRefresh_) missedRefresh_ = true;
      return;
    }
    if (!autoRefresh_) {
      missedRefresh_ = true;
      return;
    }
    // One message at a time: further changes find the flag set and post nothing until kFvRefill
    // clears it.
    if (!refillPosted_ && hwnd_) {
      refillPosted_ = true;
      PostMessageA(hwnd_, kFvRefill, 0, 0);
    }
  });
  SetModuleListWindow(list_);
  Fill(doc);
}

// A prefix starts a new search at the top; null repeats the last one from the row after the last
// match. Returns the row found, or -1 with the selection untouched. Case doesn't matter.
int FileView::SelectByPrefix(const char* prefix) {
  if (!list_) return -1;
  const int n = static_cast<int>(SendMessageA(list_, LB_GETCOUNT, 0, 0));
  if (n <= 0) return -1;
  int start = 0;
  if (prefix) {
    lastPrefix_ = prefix;
  } else {
    start = lastMatch_ + 1;
  }
  // Wraps past the end and also covers a list that has become shorter since the last match.
  if (start >= n || start < 0) start = 0;
  // Visits each row once. With 5 rows and the last match at 3 the order is 4, 0, 1, 2, 3, so a
  // sole match is found again.
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    CPrjFileItem* item = ItemAt(i);
    if (!item) continue;
    const std::string name = filecols::ColumnText(*item, filecols::kName);
    if (name.size() < lastPrefix_.size() || lstrcmpiA(name.substr(0, lastPrefix_.size()).c_str(), lastPrefix_.c_str()) != 0)
      continue;
    // That row alone: every row deselected (last to first), then it, with the caret.
    SendMessageA(list_, LB_SELITEMRANGEEX, static_cast<WPARAM>(n - 1), 0);
    SendMessageA(list_, LB_SETSEL, TRUE, i);
    SendMessageA(list_, LB_SETCARETINDEX, static_cast<WPARAM>(i), FALSE);
    lastMatch_ = i;
    return i;
  }
  return -1;
}

void FileView::SetAutoRefresh(bool on) {
  autoRefresh_ = on;
  // Rows of members that went meanwhile must not outlive them.
  if (on && missedRefresh_) {
    missedRefresh_ = false;
    Fill(doc_);
  }
}

// Apart from Detach, because Attach detaches too and must keep the watcher.
void FileView::StopFollowing() {
  if (watcher_) roster::RemoveDocumentWatcher(watcher_);
  watcher_ = 0;
}

void FileView::Detach() {
  // doc_ may point to a document already destroyed, so it is merely compared with the current one
  // and used when they are the same.
  if (doc_ && viewId_ && roster::ProjectDocument() == doc_) doc_->RemoveView(viewId_);
  viewId_ = 0;
  SetModuleListWindow(nullptr);
}

// The list box places a row when it is added, so a new order means filling it again. Choosing the
// present column does nothing; it doesn't reverse the order. The header is repainted because the
// sorted title has its own font.
void FileView::SetSortColumn(int column) {
  if (column == layout_.sortColumn) return;
  layout_.sortColumn = column;
  Fill(doc_);
  InvalidateRect(header_, nullptr, TRUE);
}

// Null for a row number out of range. The cast relies on Fill adding file items alone, never
// groups, and on the pointer to the base item being that of the file item.
CPrjFileItem* FileView::ItemAt(int index) const {
  LRESULT d = SendMessageA(list_, LB_GETITEMDATA, index, 0);
  return d == LB_ERR || d == 0 ? nullptr : reinterpret_cast<CPrjFileItem*>(d);
}

// The names in the order shown, each followed by a space, the last one included.
std::string FileView::RowNames() const {
  std::string out;
  int n = static_cast<int>(SendMessageA(list_, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (CPrjFileItem* item = ItemAt(i)) out += filecols::ColumnText(*item, filecols::kName) + " ";
  return out;
}

// Answers the list box while a row is being placed; a negative result puts the first item before
// the second.
int FileView::CompareItems(const COMPAREITEMSTRUCT& c) {
  auto* a = reinterpret_cast<CPrjFileItem*>(c.itemData1);
  auto* b = reinterpret_cast<CPrjFileItem*>(c.itemData2);
  if (!a || !b) return 0;
  int ab = filecols::CompareRows(*a, *b, layout_.sortColumn);
  if (ab == 0) return 0;
  // The rows are compared both ways round. If (a, b) gives 1 and (b, a) gives -1 the order is real
  // and 1 is returned; if both give 1 the comparison can't tell them apart, and the tie rules
  // below decide.
  if (ab != filecols::CompareRows(*b, *a, layout_.sortColumn)) return ab;
  // A tie: a new row goes after the rows already there; placed rows keep their places.
  if (c.itemID1 == static_cast<UINT>(-1)) return 1;
  if (c.itemID2 == static_cast<UINT>(-1)) return -1;
  return c.itemID1 < c.itemID2 ? -1 : 1;
}

// An empty list box sends item -1 to have its focus shown; there is no item to draw then.
void FileView::DrawRow(const DRAWITEMSTRUCT& d) {
  if (d.itemID == static_cast<UINT>(-1) || !d.itemData) return;
  auto* item = reinterpret_cast<CPrjFileItem*>(d.itemData);
  bool selected = (d.itemState & ODS_SELECTED) != 0;
  bool focused = GetFocus() == list_;
  // Selected rows take the highlight colours while the list has the focus and the button face
  // colour otherwise; the rest use the window colours.
  COLORREF back = selected && focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW);
  COLORREF text = selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  if (selected && !focused) back = GetSysColor(COLOR_BTNFACE);
  HDC dc = d.hDC;
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkColor(dc, back);
  SetTextColor(dc, text);
  RECT row = d.rcItem;
  // The fill and the focus rectangle begin right of the picture, which is drawn last on its own
  // background.
  row.left = layout_.Origin();
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &row, "", 0, nullptr);
  int top = d.rcItem.top + (rowHeight_ - textHeight_) / 2;
  for (int p = layout_.VisibleCount() - 1; p >= 0; --p) {
    int c = layout_.ColumnAt(p);
    RECT cell{layout_.LeftEdge(c), d.rcItem.top, layout_.RightEdge(c), d.rcItem.bottom};
    std::string t = filecols::ColumnText(*item, c);
    // Clipped to its cell, so a long text can't run into the next column.
    ExtTextOutA(dc, cell.left + FvTitleRoom(), top, ETO_CLIPPED, &cell, t.c_str(), static_cast<UINT>(t.size()), nullptr);
  }
  if (selected) DrawFocusRect(dc, &row);
  // The row's picture, in the normal colours.
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  pictures_.DrawOnBackground(dc, RowPicture(*item), d.rcItem.left, d.rcItem.top + pictureTop_);
  SelectObject(dc, oldFont);
}

// Paints the whole strip: the box over the pictures, the visible columns, the gap behind them and
// the chooser button. OnHeader can therefore answer WM_ERASEBKGND without erasing.
void FileView::PaintHeader(HDC dc) {
  RECT client;
  GetClientRect(header_, &client);
  const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
  HBRUSH dark = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Light top and left edges, dark bottom and right ones, then the face inside them. The dark
  // edges come later and so win the corners they share with the light ones.
  auto raised = [&](RECT r) {
    RECT t{r.left, r.top, r.right, r.top + by}, l{r.left, r.top, r.left + bx, r.bottom};
    RECT b{r.left, r.bottom - by, r.right, r.bottom}, rt{r.right - bx, r.top, r.right, r.bottom};
    FillRect(dc, &t, light);
    FillRect(dc, &l, light);
    FillRect(dc, &b, dark);
    FillRect(dc, &rt, dark);
    RECT in{r.left + bx, r.top + by, r.right - bx, r.bottom - by};
    FillRect(dc, &in, face);
  };
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkMode(dc, TRANSPARENT);
  raised(RECT{0, 0, layout_.Origin(), client.bottom});
  const int button = GetSystemMetrics(SM_CXVSCROLL);
  std::vector<std::string> titles = listlayout::SplitTitles(kFvTitles);
  int lastRight = layout_.Origin();
  for (int p = layout_.VisibleCount() - 1; p >= 0; --p) {
    int c = layout_.ColumnAt(p);
    RECT cell{layout_.LeftEdge(c), 0, layout_.RightEdge(c), client.bottom};
    if (cell.right > lastRight) lastRight = cell.right;
    raised(cell);
    RECT text{cell.left + bx + FvMargin(), cell.top + 2 * by, cell.right - bx - FvMargin(), cell.bottom - by};
    // The sorted column's title uses sortFont_, or the list font when SetListFont came before
    // Create and no title font was made.
    HGDIOBJ old = SelectObject(dc, c == layout_.sortColumn && sortFont_ ? sortFont_ : font_);
    const std::string& t = titles[static_cast<std::size_t>(c)];
    ExtTextOutA(dc, text.left, text.top, ETO_CLIPPED, &text, t.c_str(), static_cast<UINT>(t.size()), nullptr);
    SelectObject(dc, old);
  }
  RECT gap{lastRight, 0, client.right - button, client.bottom};
  // Columns may reach under the button; the gap is then empty or negative and is skipped. The
  // button is painted after the columns and covers them.
  if (gap.right > gap.left) FillRect(dc, &gap, shadow);
  // The column-chooser button with its three dots.
  RECT btn{client.right - button, 0, client.right, client.bottom};
  raised(btn);
  for (int x : {4, 7, 10}) {
    RECT dot{btn.left + x, btn.bottom - 4 * by, btn.left + x + 1, btn.bottom - 2 * by};
    FillRect(dc, &dot, dark);
  }
  // The black brush is a stock object and is not deleted with the three made here.
  DeleteObject(face);
  DeleteObject(shadow);
  DeleteObject(light);
}

void FileView::ShowColumnMenu(POINT pt) {
  // One item per column; only switched-off columns can be chosen.
  HMENU menu = CreatePopupMenu();
  std::vector<std::string> titles = listlayout::SplitTitles(kFvTitles);
  std::vector<bool> enabled = headerrules::MenuItemStates(layout_);
  for (int c = 0; c < layout_.Count(); ++c)
    AppendMenuA(menu, MF_STRING | (enabled[static_cast<std::size_t>(c)] ? MF_ENABLED : MF_GRAYED),
                headerrules::kColumnCommandBase + static_cast<UINT>(c),
                c < static_cast<int>(titles.size()) ? titles[static_cast<std::size_t>(c)].c_str() : "???");
  POINT at{pt.x + 1, pt.y + 1};
  ClientToScreen(header_, &at);
  // The choice isn't returned but arrives at the header as WM_COMMAND, where OnHeader passes it to
  // headerrules::ChooseColumn. The menu itself can go as soon as this call returns.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, header_, nullptr);
  DestroyMenu(menu);
}

// Ends both kinds of header drag; the payload's type tells a width drag from a moved column. Other
// notices of the drag window are ignored.
LRESULT FileView::OnDrop(WPARAM code, dragwnd::CDragWnd* drag) {
  if (code != dragwnd::kDrop || !drag) return 0;
  if (auto* stretch = dynamic_cast<dragwnd::CStretchObject*>(drag->Payload())) {
    POINT at = drag->GetScreenPoint();
    ScreenToClient(header_, &at);
    if (headerrules::DropWidth(layout_, stretch->column, at.x, stretch->startX)) {
      InvalidateRect(header_, nullptr, FALSE);
      InvalidateRect(list_, nullptr, FALSE);
    }
  } else if (auto* moved = dynamic_cast<dragwnd::CBitmapObject*>(drag->Payload())) {
    POINT at = drag->GetScreenPoint();
    ScreenToClient(header_, &at);
    // Rebuilds the rectangle the dragged picture covers. With the pointer at 200, hotX 10, a unit
    // of 1 and a column 80 wide it runs from 190 to 270.
    RECT r{at.x - moved->hotX, at.y - moved->hotY, 0, 0};
    r.right = r.left + layout_.Unit() * layout_.Width(moved->column);
    r.bottom = r.top + HeaderHeight();
    RECT client;
    GetClientRect(header_, &client);
    bool inStrip = PtInRect(&client, at) != 0;
    headerrules::DropHeader(layout_, moved->column, r, HeaderHeight(), inStrip);
    InvalidateRect(header_, nullptr, TRUE);
    InvalidateRect(list_, nullptr, TRUE);
  }
  return 0;
}

// `fit` is true for a double click. On a grip that fits the column to its widest text, while a
// single click there does nothing; elsewhere the column is sorted. A double click beside a grip
// changes nothing more, as its first click has sorted already.
void FileView::HeaderClick(POINT pt, bool fit) {
  int c = layout_.HitTest(pt.x);
  if (c < 0) return;
  if (headerrules::OnGrip(layout_, c, pt.x, FvGrip())) {
    if (!fit) return;
    std::vector<int> widths;
    int n = static_cast<int>(SendMessageA(list_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (CPrjFileItem* item = ItemAt(i)) widths.push_back(TextWidth(font_, filecols::ColumnText(*item, c)));
    int best = headerrules::BestWidth(widths);
    // A result of 0 or less leaves the width alone, so the column isn't shrunk away.
    if (best > 0) {
      layout_.SetWidth(c, best);
      InvalidateRect(header_, nullptr, FALSE);
      InvalidateRect(list_, nullptr, FALSE);
    }
    return;
  }
  SetSortColumn(c);
}

LRESULT CALLBACK FileView::ViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    // Set here because OnView uses hwnd_ for messages that arrive before CreateWindowExA has
    // returned.
    if (auto* v = static_cast<FileView*>(cs->lpCreateParams)) v->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<FileView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Windows sends some messages before WM_NCCREATE; they find no object yet and get the default
  // handling.
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // The children have gone by now as well. With the handles cleared the destructor won't destroy
    // the window a second time.
    self->hwnd_ = self->list_ = self->header_ = nullptr;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return self->OnView(msg, wp, lp);
}

LRESULT FileView::OnView(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = static_cast<UINT>(rowHeight_);
      return TRUE;
    case WM_DRAWITEM:
      DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_COMPAREITEM:
      return CompareItems(*reinterpret_cast<COMPAREITEMSTRUCT*>(lp));
    case WM_CHARTOITEM: {
      // The typed prefix, looked for among the rows as the list shows them; the list moves its
      // caret and selection to the row answered.
      const std::string& prefix = typing_.Add(static_cast<char>(LOWORD(wp)));
      int n = static_cast<int>(SendMessageA(list_, LB_GETCOUNT, 0, 0));
      // Searched from the top each time, so a longer prefix narrows the match: "m" may stop at
      // main.c and "mo" then at module.c. A result of -1 would leave the key to the list's default
      // handling.
      for (int i = 0; i < n; ++i) {
        CPrjFileItem* item = ItemAt(i);
        if (!item) continue;
        std::string name = filecols::ColumnText(*item, filecols::kName);
        if (name.size() >= prefix.size() && lstrcmpiA(name.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0) return i;
      }
      return -1;
    }
    case WM_VKEYTOITEM:
      return -1;  // every key gets the list's own handling
    case WM_TIMER:
      if (wp == kTypingTimer) {
        // Makes the timer a one-shot; otherwise it would fire each second.
        KillTimer(hwnd_, kTypingTimer);
        typing_.TimerFired();
      }
      return 0;
    case WM_SIZE: {
      int w = LOWORD(lp), h = HIWORD(lp);
      if (header_) MoveWindow(header_, 0, 0, w, HeaderHeight(), TRUE);
      if (list_) MoveWindow(list_, 0, HeaderHeight(), w, h - HeaderHeight(), TRUE);
      return 0;
    }
    case WM_SETFOCUS:
      if (list_) SetFocus(list_);
      return 0;
    case kFvRefill:
      // Cleared before filling, so that a change from now on posts again. The document may have
      // gone or been replaced since the message was posted, hence the test.
      refillPosted_ = false;
      if (doc_ && roster::ProjectDocument() == doc_) Fill(doc_);
      return 0;
    // The child windows still exist at this point. The callbacks end first, then the layout is
    // written as the user left it.
    case WM_DESTROY:
      KillTimer(hwnd_, kTypingTimer);
      StopFollowing();
      Detach();
      SaveLayout();
      return 0;
    default:
      return DefWindowProcA(hwnd_, msg, wp, lp);
  }
}

LRESULT CALLBACK FileView::HeaderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<FileView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self || msg == WM_NCDESTROY) return DefWindowProcA(hwnd, msg, wp, lp);
  // The header gets messages while it is still being created, and OnHeader works with header_,
  // which Create has yet to assign.
  if (!self->header_) self->header_ = hwnd;
  return self->OnHeader(msg, wp, lp);
}

LRESULT FileView::OnHeader(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(header_, &ps);
      PaintHeader(dc);
      EndPaint(header_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN: {
      // A press left of a grip holds the header down until the button comes up or the mouse
      // moves far enough to drag it; a press on a grip starts a width drag.
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      RECT client;
      GetClientRect(header_, &client);
      // Tested before the columns, because a wide column can lie under the button.
      if (pt.x >= client.right - GetSystemMetrics(SM_CXVSCROLL)) {
        ShowColumnMenu(pt);
        return 0;
      }
      int c = layout_.HitTest(pt.x);
      if (c < 0) return 0;
      if (headerrules::OnGrip(layout_, c, pt.x, FvGrip())) {
        auto* drag = new dragwnd::CStretchDrag();
        drag->Create(header_, c, layout_.LeftEdge(c), pt.x, pt.y);
        return 0;
      }
      // pressed_ holds the column while the button is down and -1 otherwise. The capture brings
      // the moves and the release here even when they happen outside the strip.
      pressed_ = c;
      press_ = pt;
      SetCapture(header_);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (pressed_ >= 0 && GetCapture() == header_ &&
          headerrules::StartsDrag(press_, pt, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME))) {
        // The header's picture goes with the mouse.
        int c = pressed_;
        // Cleared before the drag starts, so the coming button-up isn't taken for a click that
        // sorts.
        pressed_ = -1;
        int w = layout_.Unit() * layout_.Width(c), h = HeaderHeight();
        auto* drag = new dragwnd::CBitmapDrag();
        HDC dc = GetDC(header_);
        drag->image = CreateCompatibleBitmap(dc, w, h);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, drag->image);
        // Copies the column's picture from the header as it stands on screen; the bitmap must then
        // be deselected before its DC is deleted.
        BitBlt(mem, 0, 0, w, h, dc, layout_.LeftEdge(c), 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(header_, dc);
        ReleaseCapture();
        // The press is given relative to the column's left edge, so the picture hangs from the
        // point where it was taken: a press at 60 on a column starting at 50 gives 10.
        drag->Create(header_, c, press_.x - layout_.LeftEdge(c), press_.y);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      // Counts as a click only if no drag began and the header still has the capture.
      if (pressed_ >= 0 && GetCapture() == header_) {
        HeaderClick(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}, false);
        ReleaseCapture();
      }
      pressed_ = -1;
      return 0;
    case WM_COMMAND:
      // lParam is 0 for a menu command. A command ChooseColumn refuses gets the default handling.
      if (lp == 0 && headerrules::ChooseColumn(layout_, LOWORD(wp))) {
        InvalidateRect(header_, nullptr, FALSE);
        InvalidateRect(list_, nullptr, TRUE);
        return 0;
      }
      return DefWindowProcA(header_, msg, wp, lp);
    case WM_LBUTTONDBLCLK:
      HeaderClick(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}, true);
      return 0;
    default:
      // The message number comes from a call, so it can't be a case label.
      if (msg == dragwnd::DragObjectMessage()) return OnDrop(wp, reinterpret_cast<dragwnd::CDragWnd*>(lp));
      break;
  }
  switch (msg) {
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries no position, so the pointer is asked for. Returning TRUE keeps the
      // class's arrow from replacing the cursor set here.
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(header_, &pt);
      int c = layout_.HitTest(pt.x);
      SetCursor(LoadCursorA(nullptr, c >= 0 && headerrules::OnGrip(layout_, c, pt.x, FvGrip()) ? IDC_SIZEWE : IDC_ARROW));
      return TRUE;
    }
    default:
      return DefWindowProcA(header_, msg, wp, lp);
  }
}

}  // namespace prjwin
