// The class list and the member list of a class frame (see classpv.h).
#include "classpv.h"
#include "hierpv.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <cstring>
#include <string>

#include "pf/crt.h"
#include "pf/module.h"

#include "apphost.h"
#include "brcmd.h"
#include "brdocobj.h"
#include "classcmd.h"
#include "brlist.h"
#include "dbgutil.h"
#include "edpdrag.h"
#include "entdrag.h"
#include "quillids.h"
#include "relay.h"
#include "resblock.h"
#include "srcindex.h"
#include "srcloc.h"
#include "nefont.h"
#include "winutil.h"
#include "filespec.h"

// Shows the classes and members of a source index in list boxes whose rows come from a vector of
// row records. Rebuild in the shared base empties that vector, has the derived view's BuildRows
// fill it and then refills the box in the same order, so a box index is also a vector index.
// Selecting a class row sends a request message, while a selection message from a class list or
// hierarchy makes the member view hold that class and rebuild. Member rows first pass through
// MemberOutline, which turns plain item records into a nested outline without touching windows or
// entities. A row owns a reference on its entity until the vector is cleared.
QUILL_DEFINE_MSG_CLASS(cListBaseCandidatesMsg)

namespace classpv_local {

constexpr char kListClass[] = "Pilvo Browser List";
constexpr int kIndent = 4;  // spaces per tree level
constexpr int kDeepest = 64;  // a base cycle never nests deeper
constexpr int kDragDistance = 4;  // pixels a press moves before it drags
// Compared with the list's client x, so pixels 0 to 5 form the margin.
constexpr int kDragMargin = 6;  // a press left of this drags the full item
constexpr int kIndentPixels = 16;  // a tree level in a list that draws its rows
constexpr int kPictureGap = 3;  // pixels between a row's picture and its text
constexpr COLORREF kTransparent = RGB(192, 192, 192);  // the row pictures' background

cPlugViewDescOf g_classDesc("Class", 0, 0, 0, nullptr, 0, []() -> PlugView* { return new ClassPV; });
cPlugViewDescOf g_memberDesc("Member", 6006, 20, 0, nullptr, 242, []() -> PlugView* { return new MemberPV; });
// Shares its view class with the descriptor above. MemberPV::OnSelectObject tells the two apart by
// the text "Implementors", so the name here and the one compared there must change together.
cPlugViewDescOf g_implementorsDesc("Implementors", 203, 20, 0, nullptr, 20070, []() -> PlugView* { return new MemberPV; });

// Gives the last part of a dotted name: "java.util.List" becomes "List". A name without a dot
// comes back whole.
std::string AfterLastDot(const std::string& s) {
  const size_t dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(dot + 1);
}

// Orders without regard to case first and falls back to an exact comparison, so names differing
// just in case still get a fixed order: "Foo" stands before "foo".
bool ByName(iBrowserEntity* a, iBrowserEntity* b) {
  const std::string x = BrEntityName(a), y = BrEntityName(b);
  const int c = _stricmp(x.c_str(), y.c_str());
  return c != 0 ? c < 0 : x < y;
}

// Takes a reference of its own on the entity, which ClearRows gives back. Callers therefore still
// release whatever reference they hold themselves. A null entity makes a heading row that cannot
// be dragged or chosen.
sBrListRow Row(std::string text, int depth, iBrowserEntity* entity) {
  sBrListRow row;
  row.text = std::move(text);
  row.depth = depth;
  row.entity = entity;
  if (entity) entity->AddRef();
  return row;
}

}  // namespace classpv_local

// The line (from 1) of the first word at or after `offset` in the file (past preprocessor and
// comment lines); 0 when it cannot be read.
long BrLineOfOffset(const char* path, long offset) {
  // Binary mode keeps the carriage returns, so that an offset counted in bytes of the file is also
  // an index into the text read here.
  FILE* in = pf_fopen(path, "rb");
  if (!in) return 0;
  std::string text;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
  fclose(in);
  // A negative offset starts at the first byte and one past the end stops at the end, so the
  // indexing below stays inside the text.
  size_t at = std::min(text.size(), static_cast<size_t>(std::max<long>(offset, 0)));
  // Blanks, and whole preprocessor and comment lines the parsed extent may start with, lead up to
  // the first word.
  for (;;) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    // A blank before the position counts as a line start because the loop above may just have
    // skipped indentation. A "#" or "//" directly behind other text is taken as the first word
    // instead.
    const bool lineStart = at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ' || text[at - 1] == '\t';
    if (at < text.size() && lineStart && (text[at] == '#' || text.compare(at, 2, "//") == 0)) {
      const size_t end = text.find('\n', at);
      // A skipped line without a newline is the last one, and the position then ends at the end of
      // the text.
      at = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    break;
  }
  // The line is one more than the newlines before the position. With offset 0 and the text "// x",
  // an empty line and "int a;", the position moves to "int", two newlines lie before it and the
  // result is 3. An empty file gives 1, so 0 is left to mean that the file could not be opened.
  return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Does nothing when it runs. Calling it from elsewhere makes the linker take this object file out
// of a static library, and with it the three descriptors, whose addresses nothing else here uses.
void LinkClassViews() {
  (void)&classpv_local::g_classDesc;
  (void)&classpv_local::g_memberDesc;
  (void)&classpv_local::g_implementorsDesc;
}

// Gives the index of a row's picture, or -1 for none. For a heading row, order 0 means an access
// group and any other value a plain folder. For a member row, order 0 means that the headings
// already show the access. Only the low four bits of the access count: 0x12 on a member with order
// 1 is masked to 2 and gives kPictureProtected.
int MemberRowPicture(bool member, int order, bool global, int access, bool open) {
  if (!member) {
    if (order != 0) return open ? kPictureFolderOpen : kPictureFolder;
    switch (access & 0x0F) {
      case 1: return open ? kPicturePublicOpen : kPicturePublicClosed;
      case 2: return open ? kPictureProtectedOpen : kPictureProtectedClosed;
      case 3: return open ? kPicturePrivateOpen : kPicturePrivateClosed;
      // Access codes 4 and 5 have headings but no picture of their own, so their groups fall back
      // to the plain folder.
      default: return open ? kPictureFolderOpen : kPictureFolder;
    }
  }
  // Under access headings a picture would repeat the heading, and global members are shown without
  // an access mark.
  if (order == 0 || global) return -1;
  switch (access & 0x0F) {
    case 1: return kPicturePublic;
    case 2: return kPictureProtected;
    case 3: return kPicturePrivate;
    default: return -1;
  }
}

// With order 0 the label comes from the low four bits of the access, otherwise from the kind.
// Access 0x14 is masked to 4 and gives "Package:", while order 1 with kind 5 gives "Functions:",
// or "Methods:" for Java. An empty result means that the code has no group.
std::string MemberGroupLabel(int order, int access, int kind, bool java) {
  if (order == 0) {
    switch (access & 0x0F) {
      case 1: return "Public:";
      case 2: return "Protected:";
      case 3: return "Private:";
      case 4: return "Package:";
      case 5: return "Private-Protected:";
      default: return "";
    }
  }
  if (kind >= 4 && kind <= 6) return java ? "Methods:" : "Functions:";
  if (kind == 2) return "Data:";
  // Agrees with KindGroup, which makes no typedef group for Java either.
  if (kind == 3) return java ? "" : "Typedefs:";
  return "";
}

namespace classpv_local {

// Splits item indexes into nested groups, one grouping per level. It holds references to the
// caller's vectors and a pointer to the result, so it must not outlive the MemberOutline call that
// makes it.
struct sOutlineBuilder {
  const std::vector<sMemberOutlineItem>& items;
  const std::vector<std::string>& files;
  bool java;
  std::vector<int> levels;  // the group kinds from the root down
  std::vector<sMemberOutlineRow>* rows;

  // The kind group of a kind code (-1: none).
  int KindGroup(int kind) const {
    if (kind >= 4 && kind <= 6) return 0;
    if (kind == 2) return 1;
    if (kind == 3 && !java) return 2;
    // An item of no kind group gets no heading; Emit lists it after the groups of its level.
    return -1;
  }

  // Writes one level: a heading for each group that has members, followed at once by the group's
  // content one step deeper, so the rows come out in display order. With access and kind levels, a
  // public function and a private data member give "Public:" at depth 0, "Functions:" at 1, the
  // function at 2, then "Private:", "Data:" and the data member likewise.
  void Emit(size_t level, const std::vector<int>& members, int depth, const std::string& parent) {
    // Below the last grouping the members become leaf rows in the order given, which keeps the
    // sorting MemberOutline has done.
    if (level == levels.size()) {
      for (int m : members) rows->push_back(sMemberOutlineRow{m, depth, 0, 0, {}, {}});
      return;
    }
    const int kind = levels[level];
    // Indexed by item number, not by position in members, hence sized for all items even deep in
    // the recursion.
    std::vector<char> placed(items.size(), 0);
    // Access groups are the codes 1 to 5, kind groups are the numbers KindGroup gives, and file
    // groups follow the files vector, so a new access code or kind needs its count raised here
    // too.
    const int groups = kind == 1 ? 5 : kind == 2 ? (java ? 2 : 3) : static_cast<int>(files.size());
    for (int g = 0; g < groups; ++g) {
      std::vector<int> in;
      for (int m : members) {
        const sMemberOutlineItem& item = items[static_cast<size_t>(m)];
        // Access and kind put an item into at most one group. The file test can hold for several
        // files, and the member is then listed under each of them.
        const bool fits = kind == 1   ? (item.access & 0x0F) == g + 1
                          : kind == 2 ? KindGroup(item.kind) == g
                                      : std::find(item.files.begin(), item.files.end(), g) != item.files.end();
        if (fits) {
          in.push_back(m);
          placed[static_cast<size_t>(m)] = 1;
        }
      }
      // A group without members gets no heading.
      if (in.empty()) continue;
      sMemberOutlineRow row;
      row.depth = depth;
      row.group = kind;
      // Access groups carry the access code, from 1; kind and file groups carry their index, from
      // 0. BuildRows uses the code as an access value or as an index into its file texts,
      // depending on the grouping.
      row.code = kind == 1 ? g + 1 : g;
      if (kind == 1) {
        row.label = MemberGroupLabel(0, g + 1, 0, java);
      } else if (kind == 2) {
        // One sample kind for each group number, enough for MemberGroupLabel to find the heading:
        // group 0 uses kind 4 and gets "Functions:" or "Methods:".
        static const int kKindOfGroup[] = {4, 2, 3};
        row.label = MemberGroupLabel(1, 0, kKindOfGroup[g], java);
      } else {
        row.label = files[static_cast<size_t>(g)];
      }
      // The key is the path of headings from the root, joined by newlines, so that equal headings
      // under different parents stay distinct. A file's part starts with "./" unless its name
      // already contains that: "a.cpp" under "Public:" gets the key "Public:", a newline and
      // "./a.cpp".
      const std::string own = kind == 3 && row.label.find("./") == std::string::npos ? "./" + row.label : row.label;
      row.key = parent.empty() ? own : parent + "\n" + own;
      // Copied because the row is moved away on the next line while the recursion still needs the
      // key as its parent.
      const std::string key = row.key;
      rows->push_back(std::move(row));
      Emit(level + 1, in, depth + 1, key);
    }
    // Members that fit no group of this level come last, directly at this depth, and skip the
    // deeper groupings as well. An item with access 0 thus stands beside the access headings
    // without a kind heading of its own.
    for (int m : members)
      if (!placed[static_cast<size_t>(m)]) rows->push_back(sMemberOutlineRow{m, depth, 0, 0, {}, {}});
  }
};

}  // namespace classpv_local

// Turns items into outline rows that refer to them by index. Heading rows are told from member
// rows by a negative item number, which the caller tests. The order of files sets the order of the
// file groups.
std::vector<sMemberOutlineRow> MemberOutline(const std::vector<sMemberOutlineItem>& items,
                                             const std::vector<std::string>& files, const sMemberViewOptions& options,
                                             bool global, bool java) {
  std::vector<sMemberOutlineRow> rows;
  // Indexes are sorted instead of the items, so that a row's number still points into the caller's
  // parallel arrays.
  std::vector<int> order(items.size());
  for (size_t i = 0; i < items.size(); ++i) order[i] = static_cast<int>(i);
  if (options.sortOrder == 1) {
    // The stable sort leaves members of equal name, such as overloads, in the order in which they
    // arrived. A sort order other than 1 keeps the arrival order throughout.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const std::string& x = items[static_cast<size_t>(a)].name;
      const std::string& y = items[static_cast<size_t>(b)].name;
      const int c = _stricmp(x.c_str(), y.c_str());
      return c != 0 ? c < 0 : x < y;
    });
  }
  classpv_local::sOutlineBuilder builder{items, files, java, {}, &rows};
  // The nesting is fixed as access, then file, then kind, whichever options are on. Global members
  // are not grouped by access.
  if (options.groupByAccess && !global) builder.levels.push_back(1);
  if (options.groupByFile) builder.levels.push_back(3);
  if (options.groupByKind) builder.levels.push_back(2);
  builder.Emit(0, order, 0, std::string());
  return rows;
}

// ---- the list view ----

cBrowserListPV::~cBrowserListPV() {
  m_watch.Stop();
  ForgetDropTarget();
  // The windows may outlive this part of the view (the view's base destroys them): they no
  // longer reach it.
  if (m_list && m_listProc) SetWindowLongPtrA(m_list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_listProc));
  // With the user data cleared WindowProc finds no view and skips its work. The list's own
  // procedure had to be put back as well, since ListProc without a view would hand the list's
  // messages to DefWindowProcA and the list box would stop working.
  if (m_own) SetWindowLongPtrA(m_own, GWLP_USERDATA, 0);
  ClearRows();
}

// Gives back the reference Row took for each row. Entity pointers borrowed from the rows are not
// to be used after this.
void cBrowserListPV::ClearRows() {
  for (sBrListRow& row : m_rows)
    if (row.entity) row.entity->Release();
  m_rows.clear();
}

// The callers here release the index they get and treat null as a view without a database.
iSourceIndex* cBrowserListPV::SourceIndex() { return BrViewSourceIndex(this); }

// The view is found through the window's user data, which is null until CreateNormal stores it and
// again once the destructor has cleared it. The cases that use the view therefore test it first.
LRESULT CALLBACK cBrowserListPV::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cBrowserListPV*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_SIZE:
      if (self && self->m_list) MoveWindow(self->m_list, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (self && self->m_list) SetFocus(self->m_list);
      return 0;
    // A list box with rows of fixed height asks this while it is being created, which is why
    // CreateNormal stores the view before it makes the list.
    case WM_MEASUREITEM: {
      // A row is as high as the list's text, and at least as high as a picture and a gap.
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      int tallest = 0;
      if (self)
        for (int p = 0; const cMaskedBitmapBox* picture = self->RowPicture(p); ++p)
          tallest = std::max(tallest, picture->Height());
      // The structure arrives with the system's default height, which wins when it is larger.
      // Pictures 16 pixels high ask for 17; a view without pictures asks for 1 and so keeps the
      // default.
      measure->itemHeight = std::max<UINT>(measure->itemHeight, static_cast<UINT>(tallest + 1));
      return TRUE;
    }
    case WM_DRAWITEM:
      if (self) self->DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_CONTEXTMENU:
      // The position is in screen coordinates, and the keyboard sends -1 for both, so the halves
      // are read as signed numbers. ShowOrderMenu handles the -1 pair.
      if (self) self->ShowOrderMenu(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return 0;
    case WM_COMMAND:
      // For a notification the last parameter is the control's window, which separates the list's
      // messages from menu commands.
      if (self && self->m_list && reinterpret_cast<HWND>(lp) == self->m_list) {
        const int row = self->Selected();
        if (HIWORD(wp) == LBN_SELCHANGE && row >= 0) self->RowSelected(row);
        if (HIWORD(wp) == LBN_DBLCLK && row >= 0) self->RowChosen(row);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      if (self) {
        // Runs before the handles are cleared, because the target is unregistered by its list
        // window.
        self->ForgetDropTarget();
        self->m_own = self->m_list = nullptr;
        self->m_watch.Stop();
        // The view is not used after this call in handling the message.
        BrViewWindowGone(self, hwnd);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Sits in front of the list box's own procedure and finds the view through the parent window. A
// message not consumed here goes on to that procedure, which CreateNormal saved in m_listProc.
LRESULT CALLBACK cBrowserListPV::ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cBrowserListPV*>(GetWindowLongPtrA(GetParent(hwnd), GWLP_USERDATA));
  WNDPROC next = self ? self->m_listProc : nullptr;
  if (self && msg == WM_LBUTTONDOWN) {
    // The list box handles the press first, so that its own selection and mouse capture are
    // settled before the view toggles a group or begins a drag. Its answer is returned later in
    // either case.
    const LRESULT answer = next ? CallWindowProcA(next, hwnd, msg, wp, lp) : 0;
    const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    // A press on a group row of an outline opens or closes the group.
    const LRESULT hit = SendMessageA(hwnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
    // The high word is set when the point lies outside the list's client area, and the low word is
    // the row. A press with Shift or Ctrl never toggles a group. A toggled group ends the
    // handling, since the rows have been rebuilt and there is nothing to drag.
    if (hit != LB_ERR && !HIWORD(hit) && !(wp & (MK_SHIFT | MK_CONTROL)) && self->RowPressed(LOWORD(hit))) return answer;
    self->Pressed(hwnd, at);
    // A press in the left margin hands the row to the drag loop at once, which tells a drag from
    // a click by how far the mouse goes; elsewhere the row drags its name once the press moves.
    if (at.x < classpv_local::kDragMargin && !(wp & (MK_SHIFT | MK_CONTROL))) self->StartDrag(hwnd, at, true);
    return answer;
  }
  // A move that started a drag is kept from the list box, whose press StartDrag has already ended.
  if (self && msg == WM_MOUSEMOVE && (wp & MK_LBUTTON) &&
      self->DragMoved(hwnd, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}))
    return 0;
  if (self && msg == WM_KEYDOWN && self->KeyPressed(static_cast<int>(wp))) return 0;
  // "+" and "-" as typed (on the main keys they are shifted and unshifted characters).
  if (self && msg == WM_CHAR && (wp == '+' || wp == '-') && self->KeyPressed(wp == '+' ? VK_ADD : VK_SUBTRACT)) return 0;
  // Releasing the button or losing the capture forgets the pressed row, so that a later move
  // cannot drag it. The message still reaches the list box.
  if (self && (msg == WM_LBUTTONUP || msg == WM_CAPTURECHANGED)) self->m_pressRow = -1;
  // The message is answered here and not passed on, because default handling of the button release
  // would send WM_CONTEXTMENU and open the menu a second time.
  if (self && msg == WM_RBUTTONUP) {
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ClientToScreen(hwnd, &p);
    self->ShowOrderMenu(p.x, p.y);
    return 0;
  }
  return next ? CallWindowProcA(next, hwnd, msg, wp, lp) : DefWindowProcA(hwnd, msg, wp, lp);
}

// Returns 0 on success and 1 when the outer window cannot be made. If just the list fails the view
// still exists, and Rebuild, Select and Selected check for the missing list.
int cBrowserListPV::CreateNormal(HWND parent) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, classpv_local::kListClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = classpv_local::kListClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }
  m_own = CreateWindowExA(0, classpv_local::kListClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, nullptr,
                          nullptr, nullptr);
  if (!m_own) return 1;
  // Must come before the list is created: WM_MEASUREITEM arrives during that call and needs the
  // view for the picture heights.
  SetWindowLongPtrA(m_own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // LBS_HASSTRINGS makes an owner-drawn box copy its strings. Without it the box would keep the
  // pointer Rebuild passes, which belongs to a temporary string.
  const DWORD drawn = DrawsRows() ? LBS_OWNERDRAWFIXED | LBS_HASSTRINGS : 0;
  // There is no LBS_SORT, since the box must keep the order of m_rows; drawing and selection look
  // rows up by index.
  m_list = CreateWindowExA(0, "LISTBOX", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | drawn, 0, 0, 10, 10, m_own, nullptr, nullptr, nullptr);
  if (m_list)
    m_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(m_list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
  AttachWindow(m_own);
  if (Record().floating == 0) ShowWindow(m_own, SW_SHOWNA);
  // The list takes drops through the window manager's drag loop.
  if (auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId))) {
    // Remembers whether the registration took hold, so that ForgetDropTarget undoes just what was
    // done.
    m_dropRegistered = m_list && windows->RegisterWindow(m_list, &m_dropTarget) == kQuillOk;
    windows->Release();
  }
  m_watch.Start(this);
  Rebuild();
  return 0;
}

void cBrowserListPV::DrawRow(const DRAWITEMSTRUCT& item) {
  using namespace classpv_local;
  // An empty list with the focus is drawn with item -1. The upper bound matters during Rebuild,
  // when m_rows has changed but the box may still hold the old count.
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= m_rows.size()) return;
  const sBrListRow& row = m_rows[item.itemID];
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HDC dc = item.hDC;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0));
  // A null font handle means that the control uses the system font.
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const COLORREF oldText =
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : row.red ? RGB(255, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
  const RECT& r = item.rcItem;
  // With ETO_OPAQUE and no text this fills the row with the background colour set above.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  // The indent is made of pixels here, not of the spaces in the box's string: a row at depth 2
  // starts 34 pixels from the left edge.
  int x = r.left + 2 + row.depth * kIndentPixels;
  // A picture number of -1 gives null, and the text then starts at the indent itself.
  if (const cMaskedBitmapBox* picture = RowPicture(row.picture)) {
    // The picture on the window's own background, so that a selected row keeps it readable.
    RECT behind{x, r.top, x + picture->Width(), r.bottom};
    const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &behind, "", 0, nullptr);
    SetBkColor(dc, back);
    // Centres the picture in the row; the text below is centred by the font's height in the same
    // way.
    picture->Paint(dc, x, r.top + (r.bottom - r.top - picture->Height()) / 2);
    x += picture->Width() + kPictureGap;
  }
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ExtTextOutA(dc, x, r.top + (r.bottom - r.top - static_cast<int>(tm.tmHeight)) / 2, ETO_CLIPPED, &r, row.text.c_str(),
              static_cast<UINT>(row.text.size()), nullptr);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
  // The list box uses the same device context for its other rows, so colours and font go back to
  // what they were.
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  SelectObject(dc, oldFont);
}

// Remembers a press as a possible drag. The old one is dropped first, so a press below the last
// row or on a heading without an entity leaves nothing to drag.
void cBrowserListPV::Pressed(HWND list, POINT at) {
  m_pressRow = -1;
  const LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
  if (hit == LB_ERR || HIWORD(hit)) return;
  const int row = LOWORD(hit);
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_rows[row].entity) return;
  m_pressRow = row;
  m_pressAt = at;
}

// Compares squared distances, so no root is needed: a move of 3 and 2 pixels gives 13, under the
// limit of 16, while 4 and 0 gives 16 and drags. False leaves the move to the list box.
bool cBrowserListPV::DragMoved(HWND list, POINT at) {
  if (m_pressRow < 0) return false;
  const int dx = at.x - m_pressAt.x;
  const int dy = at.y - m_pressAt.y;
  if (dx * dx + dy * dy < classpv_local::kDragDistance * classpv_local::kDragDistance) return false;
  return StartDrag(list, at, false);
}

// Runs a whole drag and returns after the drop or cancel. False means that no drag took place.
bool cBrowserListPV::StartDrag(HWND list, POINT at, bool full) {
  if (m_pressRow < 0) return false;
  const int row = m_pressRow;
  // Forgotten before the steps that may fail, so that a row without drag data is not tried again
  // on each mouse move.
  m_pressRow = -1;
  std::unique_ptr<cDragData> data = MakeDragData(row, full);
  if (!data) return false;
  auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  if (!windows) return false;
  // The list ends its own press before the drag loop takes the mouse.
  if (m_listProc) CallWindowProcA(m_listProc, list, WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  // Releases the capture if the list box still holds it after the button release sent to it.
  if (GetCapture() == list) ReleaseCapture();
  auto* object = new cDragDataObject(std::move(data));
  edpdrag::cPaneDropSource source(DragCursor(full), 0);
  uint32_t effect = edpdrag::kEffectCopy;
  // Set just around the drag loop, so that this view's own drop target can recognise a drag that
  // began here.
  m_dragFromHere = true;
  windows->DoDragDrop(object, &source, &effect, nullptr);
  m_dragFromHere = false;
  object->Release();
  windows->Release();
  return true;
}

// Called from both the destructor and WM_NCDESTROY. The flag is cleared first, so the second call
// does nothing.
void cBrowserListPV::ForgetDropTarget() {
  if (!m_dropRegistered) return;
  m_dropRegistered = false;
  if (auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId))) {
    if (m_list) windows->UnregisterWindow(m_list);
    windows->Release();
  }
}

// The target offers no further interfaces; the out pointer is cleared as well.
int32_t cBrowserListPV::cListDropTarget::QueryInterface(uint16_t, void** out) {
  *out = nullptr;
  return kQuillNotAvailable;
}

// Decides once for the whole visit, because DragOver is given no data to look at. A drag from this
// same view is accepted without asking AcceptsDrop.
int32_t cBrowserListPV::cListDropTarget::DragEnter(iUnknown* data, POINT point, uint32_t* effect) {
  iDragData* d = DragDataOf(data);
  m_accepting = m_view->m_dragFromHere || (d && m_view->AcceptsDrop(d));
  if (d) d->Release();
  return DragOver(point, effect);
}

// Keeps just copy and move out of the effects the source offers, and reports no effect when
// DragEnter refused the data.
int32_t cBrowserListPV::cListDropTarget::DragOver(POINT, uint32_t* effect) {
  *effect = m_accepting ? (*effect & (edpdrag::kEffectCopy | edpdrag::kEffectMove)) : edpdrag::kEffectNone;
  return kQuillOk;
}

int32_t cBrowserListPV::cListDropTarget::DragLeave() {
  m_accepting = false;
  return kQuillOk;
}

int32_t cBrowserListPV::cListDropTarget::Drop(iUnknown* data, POINT, uint32_t* effect) {
  // Read and reset together, so that a later drop must pass DragEnter again.
  const bool accepting = m_accepting;
  m_accepting = false;
  if (!accepting) {
    *effect = edpdrag::kEffectNone;
    return kQuillOk;
  }
  // A row dropped back onto its own view was taken and is let be.
  if (m_view->m_dragFromHere) return kQuillOk;
  if (iDragData* d = DragDataOf(data)) {
    m_view->TakeDrop(d);
    d->Release();
  }
  return kQuillOk;
}

// Gives -1 both without a list window and without a selected row, so callers need a single test.
int cBrowserListPV::Selected() const {
  if (!m_list) return -1;
  const LRESULT row = SendMessageA(m_list, LB_GETCURSEL, 0, 0);
  return row == LB_ERR ? -1 : static_cast<int>(row);
}

// Moves the selection without telling anyone, since LB_SETCURSEL sends no LBN_SELCHANGE. Callers
// that want the choice announced call RowSelected themselves. A row of -1 clears the selection.
void cBrowserListPV::Select(int row) {
  if (m_list) SendMessageA(m_list, LB_SETCURSEL, row, 0);
}

// Replaces all rows and tries to keep the selection. Row numbers shift when rows come or go, so
// the selected row is found again by its text and, where possible, its depth.
void cBrowserListPV::Rebuild() {
  if (!m_list) return;
  // A view made before its frame joined the document starts to watch it here.
  m_watch.Start(this);
  const int old = Selected();
  // Copied now because ClearRows destroys the row it comes from.
  const std::string kept = old >= 0 && old < static_cast<int>(m_rows.size()) ? m_rows[old].text : std::string();
  const int keptDepth = old >= 0 && old < static_cast<int>(m_rows.size()) ? m_rows[old].depth : 0;
  ClearRows();
  BuildRows(&m_rows);
  SendMessageA(m_list, LB_RESETCONTENT, 0, 0);
  int again = -1;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    // The box's string carries the level as leading spaces, 8 for depth 2, which is what a list
    // without owner drawing shows. The row's own text stays without them for the comparison below.
    const std::string shown = std::string(m_rows[i].depth * classpv_local::kIndent, ' ') + m_rows[i].text;
    SendMessageA(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    // The first row of equal text is taken until one of equal depth replaces it; after that the
    // choice is final. For a kept "Node" at depth 2 and rows 3, 7 and 9 of that name at depths 0,
    // 2 and 2, it goes from 3 to 7 and stays there.
    if (!kept.empty() && m_rows[i].text == kept && (again < 0 || m_rows[i].depth == keptDepth)) {
      if (again < 0 || m_rows[again].depth != keptDepth) again = static_cast<int>(i);
    }
  }
  // Restores the highlight without calling RowSelected, so a rebuild does not announce a new
  // choice.
  if (again >= 0) Select(again);
}

// Builds one popup out of the view's menu commands, if it offers them, and the names of its row
// orders. A chosen command is sent to the frame, while a chosen order is applied here.
void cBrowserListPV::ShowOrderMenu(int x, int y) {
  if (!OffersOrderMenu()) return;
  constexpr UINT kOrderBase = 0x7F00;  // the order entries' ids, clear of the view menu's commands
  HMENU menu = CreatePopupMenu();
  HMENU viewMenu = nullptr;
  // Climbs to the first window that is not a child, the one that owns the menu bar and carries out
  // the commands.
  HWND owner = m_own;
  while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  if (OffersViewMenu() && GetMenuId() && owner) {
    viewMenu = LoadMenuA(CommtoolModule(), MAKEINTRESOURCEA(GetMenuId() & 0xFFFF));
    if (HMENU commands = viewMenu ? GetSubMenu(viewMenu, 0) : nullptr) {
      // The frame sets the commands' states as for its own menu.
      SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(commands), 0);
      char text[256];
      for (int i = 0, n = GetMenuItemCount(commands); i < n; ++i) {
        // Read after WM_INITMENUPOPUP, so that the copy shows a command as disabled exactly when
        // the frame has disabled it.
        const UINT state = GetMenuState(commands, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
          AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
          continue;
        }
        GetMenuStringA(commands, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        AppendMenuA(menu, MF_STRING | (state & (MF_GRAYED | MF_DISABLED)), GetMenuItemID(commands, i), text);
      }
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
  }
  const std::vector<std::string> names = OrderNames();
  for (size_t i = 0; i < names.size(); ++i)
    AppendMenuA(menu, MF_STRING | (static_cast<int>(i) == Order() ? MF_CHECKED : 0), kOrderBase + i, names[i].c_str());
  // A menu opened from the keyboard has no mouse position and appears at the view's top left
  // corner.
  if (x == -1 && y == -1) {
    POINT p{0, 0};
    ClientToScreen(m_own, &p);
    x = p.x;
    y = p.y;
  }
  // The choice comes back as the return value, 0 when the menu is dismissed, and no command
  // message is sent for it.
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, 0, m_own, nullptr);
  DestroyMenu(menu);
  if (viewMenu) DestroyMenu(viewMenu);
  // Order entries are numbered from the base, so 0x7F01 selects order 1. Picking the order already
  // in use leaves the rows alone.
  if (chosen >= static_cast<int>(kOrderBase) && chosen < static_cast<int>(kOrderBase + names.size())) {
    if (chosen - static_cast<int>(kOrderBase) != Order()) {
      SetOrder(chosen - static_cast<int>(kOrderBase));
      Rebuild();
    }
  } else if (chosen > 0 && owner) {
    // A command of the view's menu goes to the frame, as from its menu bar.
    SendMessageA(owner, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
  }
}

// ---- the class list ----

const sAgentMapEntry ClassPV::entries[] = {
    {&cFindTargetMsg::classRecord, static_cast<tAgentHandler>(&ClassPV::OnFindTarget)},
    {&cShowClassMsg::classRecord, static_cast<tAgentHandler>(&ClassPV::OnShowClass)},
    {&cListBaseCandidatesMsg::classRecord, static_cast<tAgentHandler>(&ClassPV::OnListBaseCandidates)},
    {nullptr, nullptr},
};
const sAgentMessageMap ClassPV::map = {&PlugView::map, ClassPV::entries};

// Just stores the order; ShowOrderMenu calls Rebuild afterwards.
void ClassPV::SetOrder(int order) { m_order = order; }

// Answers in two rounds. Without a collector the view offers itself as a possible target; with one
// it hands over the class of the selected row and returns 1. Requests for members, and rows
// without an entity, are declined with 0.
int ClassPV::OnFindTarget(cAgentMessage* message) {
  auto* find = static_cast<cFindTargetMsg*>(message);
  const int row = Selected();
  if (find->memberFlag != 0 || row < 0 || row >= static_cast<int>(Rows().size()) || !Rows()[row].entity) return 0;
  if (!find->collector) {
    find->Offer(this, 1);
    return 0;
  }
  find->collector->AddEntity(Rows()[row].entity);
  return 1;
}

// Compares the entity's full name instead of the row's text, so a class is also found in the
// package order, where the row shows just the last part.
int ClassPV::OnShowClass(cAgentMessage* message) {
  auto* show = static_cast<cShowClassMsg*>(message);
  for (size_t row = 0; row < Rows().size(); ++row)
    if (Rows()[row].entity && BrEntityName(Rows()[row].entity) == show->name) {
      Select(static_cast<int>(row));
      // Needed because Select alone does not announce the class to the other views.
      RowSelected(static_cast<int>(row));
      break;
    }
  return 0;
}

int ClassPV::OnListBaseCandidates(cAgentMessage* message) {
  auto* list = static_cast<cListBaseCandidatesMsg*>(message);
  if (!list->classes || !list->options) {
    AssertionFailed("Base candidates without their classes or options", "classpv", 99);
    return 0;
  }
  // From here on BuildRows lists the hierarchy query's result instead of all classes. Classes and
  // options are copied, so that later rebuilds can repeat the query after the message is gone.
  m_candidates = true;
  m_order = 0;
  m_candidateClasses = *list->classes;
  m_candidateOptions = *list->options;
  Rebuild();
  return 1;
}

// Collects the classes once, then lays them out flat, as a tree of bases or by package. The
// collected entities carry references that are released at the end; the rows hold their own.
void ClassPV::BuildRows(std::vector<sBrListRow>* rows) {
  using namespace classpv_local;
  iSourceIndex* index = SourceIndex();
  if (!index) return;
  iEntityList* list = nullptr;
  std::vector<iBrowserEntity*> classes;
  if (m_candidates) {
    std::vector<iBrowserEntity*> starts;
    // Borrowed pointers; the holders in m_candidateClasses keep the entities alive during the
    // query.
    for (const tEntityHolder& h : m_candidateClasses) starts.push_back(h.Get());
    // The index queries report success as 0, while GetBases further down reports it as a nonzero
    // value.
    if (index->QueryHierarchy(starts.data(), static_cast<int32_t>(starts.size()), &list, m_candidateOptions) == 0 &&
        list) {
      classes = BrEntities(list);
      list->Release();
    }
  } else if (index->QueryTypeList(0, &list) == 0 && list) {
    classes = BrEntities(list);
    list->Release();
  }
  index->Release();
  // The global scope "::" (kind 0) is listed like a class: choosing it shows the global functions
  // and variables in the member list. Its name sorts before every class name.
  std::sort(classes.begin(), classes.end(), ByName);
  if (m_order == 0) {
    for (iBrowserEntity* e : classes) rows->push_back(Row(BrEntityName(e), 0, e));
  } else if (m_order == 1) {
    // Each class under every base of the list; the classes without one are the roots.
    std::map<std::string, iBrowserEntity*> byName;
    // When two classes share a name, the first one in sorted order keeps the entry.
    for (iBrowserEntity* e : classes) byName.emplace(BrEntityName(e), e);
    std::map<std::string, std::vector<iBrowserEntity*>> derived;
    std::vector<iBrowserEntity*> roots;
    for (iBrowserEntity* e : classes) {
      // The class's base connections name its bases.
      iEntityList* bases = nullptr;
      bool underOne = false;
      if (e->GetBases(&bases) && bases) {
        for (iBrowserEntity* b : BrEntities(bases)) {
          cStr named;
          b->GetPlainName(&named, 0);
          const std::string base = named.GetText() ? named.GetText() : "";
          b->Release();
          // A base that is not in the list does not count, nor does a class naming itself as its
          // base. A class with no other bases becomes a root.
          if (byName.count(base) && base != BrEntityName(e)) {
            derived[base].push_back(e);
            underOne = true;
          }
        }
        bases->Release();
      }
      if (!underOne) roots.push_back(e);
    }
    // A class that is only reached through a cycle of bases is a root too.
    std::set<std::string> reached;
    std::vector<std::string> path;
    // Writes a class and, below it, its derived classes, depth first. With B and C derived from A,
    // and D from both, the rows are A, B, D, C, D: a class appears once under each base. The
    // lambda takes itself as a parameter because it cannot name itself.
    auto walk = [&](auto&& self, iBrowserEntity* e, int depth) -> void {
      const std::string name = BrEntityName(e);
      // The path holds just the classes above the current one, so a repeated name means a cycle
      // and ends the branch. A class seen in another branch is still listed again.
      if (depth > kDeepest || std::find(path.begin(), path.end(), name) != path.end()) return;
      rows->push_back(Row(name, depth, e));
      reached.insert(name);
      path.push_back(name);
      auto found = derived.find(name);
      if (found != derived.end()) {
        std::vector<iBrowserEntity*> children = found->second;
        std::sort(children.begin(), children.end(), ByName);
        for (iBrowserEntity* c : children) self(self, c, depth + 1);
      }
      path.pop_back();
    };
    for (iBrowserEntity* r : roots) walk(walk, r, 0);
    // Two classes X and Y that derive from each other are both missing from the roots. This pass
    // starts at X, lists Y below it and stops at the second X; Y then counts as reached and is not
    // started again.
    for (iBrowserEntity* e : classes)
      if (!reached.count(BrEntityName(e))) walk(walk, e, 0);
  } else {
    // The map sorts the packages by name, and the empty name comes first, so the default package
    // leads the list. Within a package the classes keep their sorted order.
    std::map<std::string, std::vector<iBrowserEntity*>> packages;
    for (iBrowserEntity* e : classes) {
      cStr package;
      e->GetPackageName(&package);
      packages[package.GetText() ? package.GetText() : ""].push_back(e);
    }
    for (auto& [package, members] : packages) {
      rows->push_back(Row(package.empty() ? "Default Package" : package, 0, nullptr));
      // Shows the name without its package, while the entity still gives the full name to whoever
      // asks the row.
      for (iBrowserEntity* e : members) rows->push_back(Row(AfterLastDot(BrEntityName(e)), 1, e));
    }
  }
  for (iBrowserEntity* e : classes) e->Release();
}

bool ClassPV::AcceptsDrop(iDragData* data) { return data->HasFormat(kDragFormatName) != FALSE; }

void ClassPV::TakeDrop(iDragData* data) {
  std::unique_ptr<sDragRecord> record = data->GetData(kDragFormatName);
  // The cast also turns a missing record into null, so one test covers no data and data of another
  // type.
  auto* named = dynamic_cast<sNameDragRecord*>(record.get());
  if (!named || named->name.IsEmpty()) return;
  const std::string name = static_cast<const char*>(named->name);
  // The first class row of that name; a name no class has changes nothing.
  for (size_t row = 0; row < Rows().size(); ++row)
    if (Rows()[row].entity && BrEntityName(Rows()[row].entity) == name) {
      Select(static_cast<int>(row));
      RowSelected(static_cast<int>(row));
      return;
    }
}

void ClassPV::RowSelected(int row) {
  if (row < 0 || row >= static_cast<int>(Rows().size()) || !Rows()[row].entity) return;
  // Code 0: the frame's other views select the class (code 1 would stay with the frame).
  cSelectObjectRequestMsg request;
  request.code = 0;
  request.object.Assign(Rows()[row].entity);
  SendToSourcesFirst(&request);
}

// ---- the member list ----

const sAgentMapEntry MemberPV::entries[] = {
    {&cSelectObjectMsg::classRecord, static_cast<tAgentHandler>(&MemberPV::OnSelectObject)},
    {&cFindMemberTargetMsg::classRecord, static_cast<tAgentHandler>(&MemberPV::OnFindMemberTarget)},
    {&cFindTargetMsg::classRecord, static_cast<tAgentHandler>(&MemberPV::OnFindTarget)},
    {&cQueryImplementorsMsg::classRecord, static_cast<tAgentHandler>(&MemberPV::OnQueryImplementors)},
    {nullptr, nullptr},
};
const sAgentMessageMap MemberPV::map = {&PlugView::map, MemberPV::entries};

// Works for the members of a class as well as for a list of implementors. As with class targets, a
// call without a collector just offers the view, and the second call delivers the selected member.
int MemberPV::OnFindMemberTarget(cAgentMessage* message) {
  auto* find = static_cast<cFindMemberTargetMsg*>(message);
  const int row = Selected();
  if ((!m_class && m_token.empty()) || row < 0 || row >= static_cast<int>(Rows().size())) return 0;
  iBrowserEntity* member = Rows()[row].entity;
  // The attribute mark is the high half of the member's second attribute byte.
  if (!member || (find->flag == 1 && member->GetDefinitionFileLocation(nullptr) == 1)) return 0;
  if (!find->collector) {
    find->Offer(this, 1);
    return 0;
  }
  find->collector->AddMember(member);
  return 1;
}

// Supplies the class whose members are shown, for requests made with the member flag set. A list
// of implementors has no such class and declines.
int MemberPV::OnFindTarget(cAgentMessage* message) {
  auto* find = static_cast<cFindTargetMsg*>(message);
  if (find->memberFlag != 1 || !m_class) return 0;
  if (!find->collector) {
    HWND focus = GetFocus(), active = GetActiveWindow(), own = GetWindow();
    // The view ranks higher, with 2 instead of 1, when the focus is inside it or when it lies in
    // the active window, so that of several member lists the one in use can win.
    const bool ours = own && ((focus && (focus == own || IsChild(own, focus))) ||
                              (active && (active == own || IsChild(active, own))));
    find->Offer(this, ours ? 2 : 1);
    return 0;
  }
  const int row = Selected();
  // Passes on the access of the selected member, or 0 when a heading or nothing is selected.
  find->common = row >= 0 && row < static_cast<int>(Rows().size()) && Rows()[row].entity ? Rows()[row].entity->GetAccess() : 0;
  find->collector->AddEntity(m_class);
  return 1;
}

MemberPV::MemberPV() {
  // The view starts from the shared member options and follows them.
  if (iOptionSet* shared = OptionSetOf(static_cast<iUnknown*>(GetAppInterface(kIidMemberOptions)))) {
    sMemberViewOptions record;
    shared->GetValues(&record);
    m_options.SetValues(&record);
    // Later changes of the shared options arrive at OnSinkChange, which copies them into the
    // view's own set.
    m_options.AttachToSource(shared);
    shared->Release();
  }
}

MemberPV::~MemberPV() {
  // Gives back the reference ShowClass took.
  if (m_class) m_class->Release();
  // The list lets go of the font before it goes.
  if (m_font && List() && IsWindow(List())) SendMessageA(List(), WM_SETFONT, 0, FALSE);
}

// Called at the start of each BuildRows, so a changed font option takes effect with the next
// rebuild. It returns early when the font is unchanged, and a font that cannot be created leaves
// the previous one in use.
void MemberPV::ApplyFont() {
  HWND list = List();
  if (!list) return;
  const cFontDesc& desc = m_options.Record().font;
  if (m_font && m_font->Desc() == desc) return;
  auto font = std::make_unique<cFont>();
  if (!font->Create(desc) || !font->Handle()) return;
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font->Handle()), FALSE);
  // A row is as high as the font's text, and at least as high as a picture and a gap.
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, font->Handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  int tallest = 0;
  for (int p = 0; const cMaskedBitmapBox* picture = RowPicture(p); ++p) tallest = std::max(tallest, picture->Height());
  // The box asked for its row height just once, at creation, so a new font has to set the height
  // explicitly.
  SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(std::max<int>(tm.tmHeight, tallest + 1), 0));
  // The old font is destroyed here, after the list has switched to the new one.
  m_font = std::move(font);
}

// Hands the view's own option set to a caller that asks the view for the member options; other ids
// go to the base.
int32_t MemberPV::QueryInterface(uint16_t id, void** out) {
  if (id == kIidMemberOptions) return m_options.QueryInterface(id, out);
  return cBrowserListPV::QueryInterface(id, out);
}

// Copies the whole record of the source and then has the view rebuild its rows from it.
void MemberPV::cLocalMemberOptions::OnSinkChange(iOptionSet* source, uint16_t, uint32_t) {
  if (!source) return;
  sMemberViewOptions record;
  source->GetValues(&record);
  SetValues(&record);
  m_view->OptionsChanged();
}

void MemberPV::OptionsChanged() {
  // Another order forgets the selected row; another grouping or font keeps it.
  if (m_options.Record().sortOrder != m_shownSortOrder) Select(-1);
  Rebuild();
}

// Maps the two menu orders onto the options: 0 groups by access, any other value by kind. Grouping
// by file stays as it was, and the change goes into the view's own option set.
void MemberPV::SetOrder(int order) {
  sMemberViewOptions record = m_options.Record();
  record.groupByAccess = order == 0 ? 1 : 0;
  record.groupByKind = order == 0 ? 0 : 1;
  m_options.SetValues(&record);
}

// Loads all pictures at the first request for a valid number. Null for a number out of range is
// also what ends the loops that measure the pictures.
const cMaskedBitmapBox* MemberPV::RowPicture(int picture) const {
  if (picture < 0 || picture >= kMemberPictureCount) return nullptr;
  if (!m_picturesLoaded) {
    // Set before loading, so a missing picture is reported once and not at each drawn row.
    m_picturesLoaded = true;
    for (int p = 0; p < kMemberPictureCount; ++p)
      if (!m_pictures[p].Load(pf::ThisModule(), kMemberPictureResources[p], classpv_local::kTransparent))
        AssertionFailed("A member list picture is missing", "mbrpv", kMemberPictureResources[p]);
  }
  return m_pictures[picture].Loaded() ? &m_pictures[picture] : nullptr;
}

int MemberPV::OnSelectObject(cAgentMessage* msg) {
  // Only the class list's and the hierarchy's selections are classes; the implementors view
  // keeps its query.
  if (!dynamic_cast<ClassPV*>(msg->origin) && !dynamic_cast<HierPV*>(msg->origin)) return 0;
  if (GetDescriptor() && strcmp(GetDescriptor()->Name().GetText(), "Implementors") == 0) return 0;
  // A selection without an object empties the member list.
  ShowClass(static_cast<iBrowserEntity*>(static_cast<cSelectObjectMsg*>(msg)->object.Get()));
  return 0;
}

// Searches the members of each class in the index for an exact, case-sensitive match of the plain
// name. The caller owns a reference on each entity returned. A missing index or a failed query
// gives an empty result.
std::vector<iBrowserEntity*> BrMembersNamed(iSourceIndex* index, const std::string& name) {
  std::vector<iBrowserEntity*> found;
  iEntityList* classes = nullptr;
  if (!index || index->QueryTypeList(0, &classes) != 0 || !classes) return found;
  cEntryRestriction all;
  all.SetAll(1);
  for (iBrowserEntity* cls : BrEntities(classes)) {
    iEntityList* members = nullptr;
    if (cls->GetMembers(all, &members) && members) {
      for (iBrowserEntity* m : BrEntities(members)) {
        cStr plain;
        if (m->GetPlainName(&plain, 0) && plain.GetText() && name == plain.GetText()) {
          found.push_back(m);
          // Skips the release below: the reference passes to the result.
          continue;
        }
        m->Release();
      }
      members->Release();
    }
    cls->Release();
  }
  classes->Release();
  return found;
}

// Finds a class by the last part of its name, provided exactly one class has it. "Node" finds
// "ns::Node", but gives null when "other::Node" exists too. The caller releases the result.
iBrowserEntity* BrClassNamed(iSourceIndex* index, const std::string& name) {
  iBrowserEntity* found = nullptr;
  bool several = false;
  iEntityList* classes = nullptr;
  if (name.empty() || !index || index->QueryTypeList(0, &classes) != 0 || !classes) return nullptr;
  for (iBrowserEntity* cls : BrEntities(classes)) {
    // The global scope, kind 0, gets an empty name, which cannot match because an empty search
    // name was turned away above.
    const std::string full = cls->GetKind() != 0 ? BrEntityName(cls) : std::string();
    const size_t scope = full.find_last_of(":.");
    const std::string own = scope == std::string::npos ? full : full.substr(scope + 1);
    if (own == name && !several) {
      if (found) {
        found->Release();
        found = nullptr;
        // Stays set, so a third class of the same name is not mistaken for a single match.
        several = true;
      } else {
        found = cls;
        continue;
      }
    }
    cls->Release();
  }
  classes->Release();
  return found;
}

int MemberPV::WantsDeferredActivation() {
  // The mask drops bits 20 to 30 before the comparison: 0x00300001 counts as 1, whereas 0x80000001
  // does not, since the top bit is kept.
  return (static_cast<uint32_t>(BrViewCheckParse(this, 0)) & 0x800FFFFFu) == 1 ? 1 : 0;
}

int MemberPV::QueryActivate() { return BrViewCheckParse(this, 1) == 0 ? 1 : 0; }

// Tries the name as a class first and as a member name second. The query is marked done when
// nothing is left to choose: an empty name, a class, no implementor or a single one. With several,
// the view shows its list instead. Each path returns 1.
int MemberPV::OnQueryImplementors(cAgentMessage* message) {
  auto* query = static_cast<cQueryImplementorsMsg*>(message);
  if (query->token.empty()) {
    BrMessageBox("No token specified for query.", MB_OK | MB_ICONINFORMATION);
    query->done = 1;
    return 1;
  }
  // The name of a class stands for the class itself, not for its constructors (the members of
  // that name): its definition is shown.
  iSourceIndex* index = SourceIndex();
  // A view without a frame falls back to the current document's index. Just the view's own index
  // is released afterwards; the document's is borrowed.
  iBrowserEntity* named = BrClassNamed(index ? index : BrDocumentIndex(), query->token);
  if (index) index->Release();
  if (named) {
    std::pair<std::string, long> where;
    if (!BrShowLocation(named, false, &where)) MessageBeep(0);
    named->Release();
    query->done = 1;
    return 1;
  }
  // The view shows either a class or the implementors of a name. Dropping the class here mirrors
  // ShowClass, which clears the name.
  if (m_class) m_class->Release();
  m_class = nullptr;
  m_className.clear();
  m_classGlobal = false;
  m_token = query->token;
  // The implementors of a new name are counted from their rows: all of its groups open.
  m_closed.clear();
  Rebuild();
  // These pointers are borrowed from the rows and stay valid until the next Rebuild.
  std::vector<iBrowserEntity*> members;
  for (const sBrListRow& row : Rows())
    if (row.entity) members.push_back(row.entity);
  if (members.empty()) {
    BrMessageBox("No implementors of \"" + m_token + "\".", MB_OK | MB_ICONINFORMATION);
    query->done = 1;
  } else if (members.size() == 1) {
    std::pair<std::string, long> where;
    if (!BrShowLocation(members.front(), false, &where)) MessageBeep(0);
    query->done = 1;
  } else {
    Show(1);
  }
  return 1;
}

// Makes the view show a class, or nothing for null, and ends a query for implementors. The caller
// keeps its own reference.
void MemberPV::ShowClass(iBrowserEntity* cls) {
  m_token.clear();
  // Taken before the old reference is released, because both may be the same entity.
  if (cls) cls->AddRef();
  if (m_class) m_class->Release();
  m_class = cls;
  // Name and global flag are kept apart from the entity so that Reparsed can find the class again
  // without asking the old entity.
  m_className = m_class ? BrEntityName(m_class) : std::string();
  m_classGlobal = m_class && m_class->GetKind() == 0;
  if (m_class) {
    SetTitle(("Members of " + m_className).c_str());
  } else {
    SetTitle("Members");
  }
  Rebuild();
}

// Looks the shown class up again after a parse and shows the new entity. Without a class, the
// rebuild repeats a query for implementors or leaves the list empty.
void MemberPV::Reparsed() {
  if (!m_class) {
    Rebuild();
    return;
  }
  // The entity shown named a record of the database before the parse: only its name is used.
  const std::string name = m_className;
  const bool global = m_classGlobal;
  iBrowserEntity* again = nullptr;
  if (iSourceIndex* index = SourceIndex()) {
    iEntityList* list = nullptr;
    if (index->QueryTypeList(0, &list) == 0 && list) {
      for (iBrowserEntity* e : BrEntities(list)) {
        // The global scope is recognised by its kind, any other class by its name. The first match
        // keeps its reference until the end; the others are released at once.
        if (!again && (global ? e->GetKind() == 0 : e->GetKind() != 0 && BrEntityName(e) == name)) {
          again = e;
          continue;
        }
        e->Release();
      }
      list->Release();
    }
    index->Release();
  }
  // A class that no longer exists leaves null here, and the view is emptied. ShowClass takes its
  // own reference, so the one from the search is released next.
  ShowClass(again);
  if (again) again->Release();
}

// Gathers the members, of the class or of all classes for a query, describes them as plain items,
// lets MemberOutline arrange them and turns the result into rows. The members vector and the items
// share one index.
void MemberPV::BuildRows(std::vector<sBrListRow>* rows) {
  using namespace classpv_local;
  // Comes first because the file paths below are measured with the list's font.
  ApplyFont();
  std::vector<iBrowserEntity*> members;
  bool global = false, java = false;
  const bool query = !m_token.empty();
  // The implementors of a name belong to no one class: they stand in one plain list.
  sMemberViewOptions options = m_options.Record();
  m_shownSortOrder = options.sortOrder;
  if (query) options.groupByAccess = options.groupByFile = options.groupByKind = 0;
  // The file groups: the class's files, each with the members it holds.
  std::vector<std::string> files;
  std::vector<std::vector<std::string>> fileMembers;
  // What a file row shows: its path, shortened to what the list shows of a row when it is a file
  // on disk (the row's key keeps the whole path, so that an open file row stays open).
  std::vector<std::string> fileTexts;
  if (query) {
    // The implementors, each named with its class.
    // A view of the window set belongs to no frame: the current browser document's database.
    if (iSourceIndex* index = SourceIndex()) {
      members = BrMembersNamed(index, m_token);
      index->Release();
    } else if (cSourceIndex* current = BrDocumentIndex()) {
      members = BrMembersNamed(current, m_token);
    } else {
      return;
    }
    if (!members.empty()) {
      iBrowserEntity* cls = nullptr;
      if (members.front()->GetClass(&cls) == 1 && cls) {
        java = cls->GetStorage() == 0 && cls->GetKind() != 0;
        cls->Release();
      }
    }
  } else {
    if (!m_class) return;
    cEntryRestriction all;
    all.SetAll(1);
    iEntityList* list = nullptr;
    if (!m_class->GetMembers(all, &list) || !list) return;
    members = BrEntities(list);
    list->Release();
    global = m_class->GetKind() == 0;
    java = m_class->GetStorage() == 0;
    if (options.groupByFile) {
      iEntityList* entries = nullptr;
      if (m_class->GetMemberFiles(&entries) == 0 && entries) {
        // A path is shortened to what the list shows of a row.
        int width = 0;
        if (HWND list = List()) {
          RECT box{};
          GetClientRect(list, &box);
          HDC dc = GetDC(list);
          HFONT font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
          HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
          TEXTMETRICA tm{};
          GetTextMetricsA(dc, &tm);
          SelectObject(dc, old);
          ReleaseDC(list, dc);
          // Counts how many average characters fit beside one indent and a reserve of 20 pixels:
          // 236 pixels at 5 per character give 40. Without a list window the width stays 0 and
          // paths are not shortened.
          if (tm.tmAveCharWidth > 0) width = (box.right - box.left - kIndentPixels - 20) / tm.tmAveCharWidth;
        }
        for (long e = 0, n = entries->GetCount(); e < n; ++e) {
          iUnknown* u = nullptr;
          if (!entries->GetAt(e, &u) || !u) continue;
          auto* entry = static_cast<iProjectEntry*>(u);
          cFileSpec spec;
          // An entry without a usable file still forms a group, under this text.
          std::string name = "?invalid file", shown = name;
          if (entry->GetFileSpec(&spec)) {
            cStr path;
            spec.GetPath(path);
            name = shown = path.GetText() ? path.GetText() : "";
            if (spec.GetKind() == cFileSpec::kFile && width > 8) {
              CompactPath(path, width, 0, 0);
              shown = path.GetText() ? path.GetText() : "";
            }
          }
          // fileTexts, files and fileMembers each get one entry per file, so one index serves all
          // three. The group keys use the full path, since the shortened text changes with the
          // list's width.
          fileTexts.push_back(shown);
          std::vector<std::string> held;
          iEntityList* inFile = nullptr;
          if (entry->GetMembers(all, &inFile) && inFile) {
            for (iBrowserEntity* m : BrEntities(inFile)) {
              cStr text;
              m->GetText(&text, 1);
              // Members are matched to files by their qualified text, so the text here and in the
              // item loop below must be asked for in the same form.
              held.push_back(text.GetText() ? text.GetText() : "");
              m->Release();
            }
            inFile->Release();
          }
          files.push_back(name);
          fileMembers.push_back(std::move(held));
          entry->Release();
        }
        entries->Release();
      }
    }
  }
  auto textOf = [&](iBrowserEntity* m, bool qualified) {
    cStr text;
    m->GetText(&text, qualified ? 1 : 0);
    return std::string(text.GetText() ? text.GetText() : "");
  };
  std::vector<sMemberOutlineItem> items;
  for (iBrowserEntity* m : members) {
    sMemberOutlineItem item;
    item.access = m->GetAccess();
    item.kind = m->GetKind();
    cStr plain;
    m->GetPlainName(&plain, 0);
    item.name = plain.GetText() ? plain.GetText() : "";
    if (!files.empty()) {
      const std::string qualified = textOf(m, true);
      for (size_t f = 0; f < fileMembers.size(); ++f)
        if (std::find(fileMembers[f].begin(), fileMembers[f].end(), qualified) != fileMembers[f].end())
          item.files.push_back(static_cast<int>(f));
    }
    items.push_back(std::move(item));
  }
  const bool byAccess = options.groupByAccess && !global;
  // Rows under a closed group are left out.
  int closedDepth = -1;
  for (const sMemberOutlineRow& r : MemberOutline(items, files, options, global, java)) {
    // After a closed group at depth 0 the rows of depth 1 and more are dropped. The first row back
    // at depth 0 ends the skipping and may itself be a closed group.
    if (closedDepth >= 0 && r.depth > closedDepth) continue;
    closedDepth = -1;
    if (r.item < 0) {
      sBrListRow group = Row(r.group == 3 ? fileTexts[static_cast<size_t>(r.code)] : r.label, r.depth, nullptr);
      group.group = true;
      group.key = r.key;
      group.fileGroup = r.group == 3;
      // The two sets hold the exceptions: file groups start closed and are listed in m_openFiles
      // once opened, other groups start open and are listed in m_closed once closed. ShowClass
      // clears neither set, so a heading of the same key keeps its state in the next class.
      group.open = r.group == 3 ? m_openFiles.count(r.key) != 0 : !m_closed.count(r.key);
      // An order of 0 asks for an access folder and makes the code count as an access value. For
      // kind and file groups the code is just an index and must not be read that way.
      group.picture = MemberRowPicture(false, r.group == 1 ? 0 : 1, global, r.code, group.open);
      if (!group.open) closedDepth = r.depth;
      rows->push_back(std::move(group));
      continue;
    }
    iBrowserEntity* m = members[static_cast<size_t>(r.item)];
    // A member row: its access picture where the grouping does not show the access, red when its
    // declaration did not parse.
    const bool qualified = query || options.showFull;
    std::string text = textOf(m, qualified);
    if (text.empty()) text = "<unnamed>";
    sBrListRow row = Row(text, r.depth, m);
    row.picture = MemberRowPicture(true, byAccess ? 0 : 1, global, m->GetAccess());
    row.red = m->GetDefinitionFileLocation(nullptr) != 0;
    rows->push_back(std::move(row));
  }
  // Releases the references that came with the member list; the rows have taken their own.
  for (iBrowserEntity* m : members) m->Release();
}

// Sets a group open or closed; a negative row means the selected one. The result tells whether the
// row is a group at all, so it is true even when the state was already right.
bool MemberPV::ToggleGroup(int row, bool open) {
  if (row < 0) row = Selected();
  if (row < 0 || row >= static_cast<int>(Rows().size()) || !Rows()[row].group) return false;
  // Copied because Rebuild destroys the row, and the key is needed afterwards to find the group
  // again.
  const std::string key = Rows()[row].key;
  const bool file = Rows()[row].fileGroup;
  if (Rows()[row].open != open) {
    if (file) {
      if (open) m_openFiles.insert(key); else m_openFiles.erase(key);
    } else if (open) {
      m_closed.erase(key);
    } else {
      m_closed.insert(key);
    }
    Rebuild();
  }
  // The group's row stays the selected one.
  for (size_t r = 0; r < Rows().size(); ++r)
    if (Rows()[r].group && Rows()[r].key == key) {
      // Rebuild matches by text and depth, which "Data:" under "Public:" and under "Private:" have
      // in common. The key tells them apart.
      Select(static_cast<int>(r));
      break;
    }
  return true;
}

bool MemberPV::ToggleGroup(int row) {
  if (row < 0) row = Selected();
  if (row < 0 || row >= static_cast<int>(Rows().size()) || !Rows()[row].group) return false;
  return ToggleGroup(row, !Rows()[row].open);
}

// False for a member row lets ListProc go on and treat the press as the start of a drag.
bool MemberPV::RowPressed(int row) { return ToggleGroup(row); }

// Gives the outline its tree keys. True means that the key has been used; false hands it to the
// list box for its normal movement.
bool MemberPV::KeyPressed(int key) {
  const int row = Selected();
  if (row < 0 || row >= static_cast<int>(Rows().size())) return false;
  // This reference dies when ToggleGroup rebuilds the rows, so each of those calls is returned
  // from directly.
  const sBrListRow& at = Rows()[row];
  if (at.group) {
    switch (key) {
      case VK_RETURN: return ToggleGroup(row);
      case VK_ADD: return ToggleGroup(row, true);
      case VK_SUBTRACT: return ToggleGroup(row, false);
      case VK_RIGHT:
        // An open group's first member comes next.
        if (at.open && row + 1 < static_cast<int>(Rows().size()) && Rows()[row + 1].depth > at.depth) {
          Select(row + 1);
          return true;
        }
        // Opens a closed group. An open one with nothing below it stays as it is, but the key
        // still counts as used.
        return ToggleGroup(row, true);
      case VK_LEFT: return ToggleGroup(row, false);
      default: return false;
    }
  }
  // Moves from a member to the heading it belongs to, the nearest one above with a smaller depth.
  // A member at depth 2 passes its siblings and stops at the heading of depth 1.
  if (key == VK_LEFT && at.depth > 0) {
    for (int r = row - 1; r >= 0; --r)
      if (Rows()[r].group && Rows()[r].depth < at.depth) {
        Select(r);
        return true;
      }
    return false;
  }
  if (key == VK_RETURN && at.entity) {
    RowChosen(row);
    return true;
  }
  return false;
}

std::unique_ptr<cDragData> ClassPV::MakeDragData(int row, bool full) {
  if (row < 0 || row >= static_cast<int>(Rows().size()) || !Rows()[row].entity) return nullptr;
  // A press in the left margin asks for the full item; any other drag passes true here and carries
  // the name.
  return std::make_unique<cEntityDragData>(Rows()[row].entity, !full);
}

std::unique_ptr<cDragData> MemberPV::MakeDragData(int row, bool full) {
  if (row < 0 || row >= static_cast<int>(Rows().size()) || !Rows()[row].entity) return nullptr;
  return std::make_unique<cMemberDragData>(Rows()[row].entity, !full);
}

// Shows where a member is declared. In a list of implementors the location is opened directly; for
// a class's member the frame's source panes are asked first.
void MemberPV::RowChosen(int row) {
  if (row < 0 || row >= static_cast<int>(Rows().size()) || !Rows()[row].entity) return;
  if (!m_token.empty()) {
    std::pair<std::string, long> where;
    if (!BrShowLocation(Rows()[row].entity, false, &where)) MessageBeep(0);
    return;
  }
  cSrcLocation location;
  if (Rows()[row].entity->GetDeclarationLocation(&location) != 1) {
    MessageBeep(0);
    return;
  }
  // In this mode the line field holds an offset, which has to be turned into a line before the
  // location is sent on. A result of 0 means that the file could not be read.
  if (location.GetMode() == cSrcLocation::kModeExtentLine) {
    // The place is an offset into the file where the declaration's leading gap starts: the line
    // shown is the line of its first word.
    const long line = BrLineOfOffset(location.GetPath(), location.GetLine());
    if (line < 1) {
      MessageBeep(0);
      return;
    }
    location.SetLine(line);
  }
  cLocationRequestMsg request;
  request.code = 1;
  // Points to a local variable, so the location is valid just for the duration of the send below.
  request.location = &location;
  if (SendToSourcesFirst(&request)) return;
  // No source pane of a frame takes the place (the Hierarchy Editor's floating member list): the
  // member opens in a text window, as Show Source opens it.
  std::pair<std::string, long> where;
  if (!BrShowLocation(Rows()[row].entity, false, &where)) MessageBeep(0);
}
