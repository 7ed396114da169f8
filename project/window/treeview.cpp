// The project window's left pane (treeview.h).
#include "treeview.h"

#include <cctype>
#include <string>

#include "prjframewnd.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"

namespace prjwin {

namespace {
constexpr char kTvClass[] = "Peerline Project Tree Class";

void TvRegister(WNDPROC proc) {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kTvClass;
  RegisterClassA(&wc);
}

// The dotted connector lines: one pixel wide, copied from the pattern brush of bitmap 125.
void TvDotsV(HDC dc, int x, int y0, int y1) {
  if (y1 > y0) PatBlt(dc, x, y0, 1, y1 - y0, PATCOPY);
}
void TvDotsH(HDC dc, int x0, int x1, int y) {
  if (x1 > x0) PatBlt(dc, x0, y, x1 - x0, 1, PATCOPY);
}
WNDPROC g_tvListBase = nullptr;

bool TvDebugging() {
  const atrium::PROJECTHOSTINFO* host = FrameHost();
  return host && host->pbDebugActive && *host->pbDebugActive;
}

bool TvBuilding() {
  HMODULE services = GetModuleHandleA("concierge");
  auto building = services ? reinterpret_cast<int (*)()>(GetProcAddress(services, "IsBuildInProgress")) : nullptr;
  return building && building() != 0;
}

// The tree view a project list box belongs to (its parent's).
TreeView* TvOwner(HWND list) {
  HWND parent = GetParent(list);
  return parent ? reinterpret_cast<TreeView*>(GetWindowLongPtrA(parent, GWLP_USERDATA)) : nullptr;
}

// The project list box: the right button selects the row under it and opens the project list's
// menu (menu 121), owned by the project frame, which carries its commands. While the parser runs
// the click waits: the parse is cancelled once and the click posted again.
LRESULT CALLBACK TvListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // While the program is debugged or built the current project stays as it is.
  if (msg == WM_LBUTTONDOWN && (TvDebugging() || TvBuilding())) return 0;
  if (msg == WM_LBUTTONUP && !TvDebugging()) {
    if (TreeView* self = TvOwner(hwnd)) return self->ButtonUp(g_tvListBase, hwnd, wp, lp);
  }
  if (msg == WM_KEYDOWN && wp == VK_DELETE) {
    if (TvBuilding()) return 0;
    if (TreeView* self = TvOwner(hwnd)) self->DeleteKey();
    if (!IsWindow(hwnd)) return 0;
  }
  if (msg == WM_RBUTTONDOWN) {
    if (!PILVOPARSECANCELLED(hwnd, msg, wp, lp)) return 0;
    SuspendContextHelp();
    CallWindowProcA(g_tvListBase, hwnd, WM_LBUTTONDOWN, MK_LBUTTON, lp);
    CallWindowProcA(g_tvListBase, hwnd, WM_LBUTTONUP, 0, lp);
    ResumeContextHelp();
    POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ClientToScreen(hwnd, &screen);
    if (HMENU bar = LoadMenuA(pf::ThisModule(), MAKEINTRESOURCEA(121))) {
      TrackPopupMenu(GetSubMenu(bar, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, GetAncestor(hwnd, GA_ROOT),
                     nullptr);
      DestroyMenu(bar);
    }
  }
  return CallWindowProcA(g_tvListBase, hwnd, msg, wp, lp);
}
// The height of a line of text in `font` on the window.
int TvTextHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return tm.tmHeight;
}
}  // namespace

TreeView::~TreeView() {
  if (watcher_) roster::RemoveDocumentWatcher(watcher_);
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_ && ownFont_) DeleteObject(font_);
  if (dots_) DeleteObject(dots_);
  if (dotsBitmap_) DeleteObject(dotsBitmap_);
}

int TreeView::DropFiles(HDROP drop) {
  if (!drop) return 0;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (list_) SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  int added = 0;
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH] = "";
    if (!DragQueryFileA(drop, i, path, sizeof path)) continue;
    CProjectmDoc* doc = roster::ProjectDocument();
    const bool open = roster::ProjectOpen() && doc && doc->currentGroup && doc->currentGroup != doc->root;
    if (!open) {
      std::string lower = path;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.find(".prj") == std::string::npos) {
        prjwin::SuspendContextHelp();
        roster::ShowBox("You must create a project first.", "Message", MB_OK | MB_ICONINFORMATION);
        prjwin::ResumeContextHelp();
        break;
      }
      if (LOADPROJECT(path, 0)) {
        HMODULE services = GetModuleHandleA("concierge");
        if (auto finish = services ? reinterpret_cast<int (*)(const char*)>(GetProcAddress(services, "FinishOpeningProject")) : nullptr)
          finish(path);
        ++added;
      }
      continue;
    }
    if (EXTCMPI(path, ".PRJ") == 0) {
      roster::PrjFileReader reader(path);
      if (!reader.ReadHeader()) continue;
    }
    if (ADDPROJECTFILE(path)) ++added;
  }
  if (added) {
    UPDATECURRENTPROJECT(0x0C);
    UPDATEPROJECT();
    UPDATECURRENTPROJECT(1);
    roster::StatusText("Project edited.", 1);
    Fill(roster::ProjectDocument());
    REFRESHDISPLAY();
  }
  if (list_) {
    SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
  }
  DragFinish(drop);
  return added;
}

void TreeView::SetListFont(HFONT font) {
  if (!font) return;
  if (font_ && ownFont_) DeleteObject(font_);
  font_ = font;
  ownFont_ = false;
  if (!list_) return;
  Metrics(TvTextHeight(list_, font_));
  SendMessageA(list_, LB_SETITEMHEIGHT, 0, rowHeight_);
  InvalidateRect(list_, nullptr, TRUE);
}

void TreeView::Metrics(int textHeight) {
  const int picture = pictures_.CellHeight();
  rowHeight_ = (picture > textHeight ? picture : textHeight) + 5;
  indent_ = pictures_.CellWidth() > 0 ? pictures_.CellWidth() + 3 : rowHeight_ + 3;
}

void TreeView::DocumentChanged(const char* what) {
  const std::string w = what ? what : "";
  if (w == "gone") {
    // The rows name the document's entries: none may outlive it.
    rows_.Clear();
    doc_ = nullptr;
    if (list_) SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    return;
  }
  // File entries are no rows; everything else may change the groups.
  if (w == "add" || w == "remove" || w == "module" || w == "modules") return;
  Fill(roster::ProjectDocument());
}

HWND TreeView::Create(HWND parent, const RECT& rect) {
  TvRegister(Proc);
  if (!watcher_) watcher_ = roster::AddDocumentWatcher([this](const char* what) { DocumentChanged(what); });
  LOGFONTA lf{};
  lf.lfHeight = -11;
  lstrcpyA(lf.lfFaceName, "MS Sans Serif");
  font_ = CreateFontIndirectA(&lf);
  hwnd_ = CreateWindowExA(0, kTvClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent, nullptr, GetModuleHandleA(nullptr), this);
  if (!hwnd_) return nullptr;
  pictures_.SetBitmap(LoadBitmapA(pf::ThisModule(), MAKEINTRESOURCEA(102)));
  if (!dots_) {
    dotsBitmap_ = LoadBitmapA(pf::ThisModule(), MAKEINTRESOURCEA(125));
    if (dotsBitmap_) dots_ = CreatePatternBrush(dotsBitmap_);
  }
  pictures_.SetGrid(2, 3);
  pictures_.PrepareCells();
  Metrics(TvTextHeight(hwnd_, font_));
  list_ = CreateWindowExA(0, "ListBox", "",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT |
                              LBS_WANTKEYBOARDINPUT,
                          0, 0, rect.right - rect.left, rect.bottom - rect.top, hwnd_,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(list_, LB_SETITEMHEIGHT, 0, rowHeight_);
  if (list_) {
    auto base = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TvListProc)));
    if (!g_tvListBase) g_tvListBase = base;
  }
  return hwnd_;
}

void TreeView::Fill(CProjectmDoc* doc) {
  doc_ = doc;
  rows_.Clear();
  if (doc && doc->root) rows_.FillFromRoot(doc->root);
  Sync();
}

// The list box shows the rows as they stand.
void TreeView::Sync() {
  if (!list_) return;
  LRESULT sel = SendMessageA(list_, LB_GETCURSEL, 0, 0);
  CPrjItem* keep = sel >= 0 ? rows_.At(static_cast<std::size_t>(sel)) : nullptr;
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list_, LB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < rows_.Size(); ++i) SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows_.At(i)));
  long at = keep ? rows_.IndexOf(keep) : -1;
  if (at >= 0) SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

void TreeView::Toggle(std::size_t row) {
  rows_.Toggle(row);
  Sync();
}

void TreeView::ShowCurrentGroup() {
  if (!doc_ || !doc_->root) return;
  // The current project and the groups above it open, so that its sub-projects show; the other
  // groups stay as they were.
  for (CPrjItem* g = doc_->currentGroup; g && g != doc_->root; g = g->parent)
    if (g->IsGroupItem()) static_cast<CPrjGroupItem*>(g)->SetExpanded(true);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  rows_.Clear();
  rows_.FillFromRoot(doc_->root);
  Sync();
  if (list_) UpdateWindow(list_);
  SetCursor(old);
}

LRESULT TreeView::ButtonUp(WNDPROC base, HWND list, WPARAM wp, LPARAM lp) {
  LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  CPrjItem* entry = sel >= 0 ? rows_.At(static_cast<std::size_t>(sel)) : nullptr;
  if (!entry) return CallWindowProcA(base, list, WM_LBUTTONUP, wp, lp);  // the list lets its capture go
  CPrjItem* group = entry->IsGroupItem() ? entry : entry->parent;
  if (!doc_ || !group || group == doc_->currentGroup || group == doc_->root) return CallWindowProcA(base, list, WM_LBUTTONUP, wp, lp);
  // The current project is written and closed, the clicked one becomes current and is opened.
  SaveAndCloseCurrentProject();
  doc_->currentGroup = static_cast<CPrjGroupItem*>(group);
  LRESULT r = CallWindowProcA(base, list, WM_LBUTTONUP, wp, lp);
  std::string name = group->GetName();
  changeProject(name.c_str());
  REFRESHDISPLAY();
  InvalidateRect(list, nullptr, TRUE);
  return r;
}

void TreeView::DeleteKey() {
  if (!doc_ || !doc_->currentGroup || !list_) return;
  CPrjItem* current = doc_->currentGroup;
  if (rows_.IndexOf(current) < 0) return;
  CPrjItem* parent = current->parent;
  if (!parent) return;
  if (parent == doc_->root) {
    // The top-level project: the main window closes it.
    if (HWND main = roster::MainWindow()) SendMessageA(main, WM_COMMAND, kCloseProjectCommand, 0);
    return;
  }
  // A sub-project: its parent becomes current, and the sub-project's member of the parent goes
  // (after the question) when it is an ordinary member.
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  SaveAndCloseCurrentProject();
  doc_->currentGroup = static_cast<CPrjGroupItem*>(parent);
  std::string parentName = parent->GetName();
  changeProject(parentName.c_str());
  CPrjFileItem* member = nullptr;
  for (CPrjItem* i = current->next; i; i = i->next) {
    if (i->IsGroupItem()) continue;
    auto* f = static_cast<CPrjFileItem*>(i);
    if (lstrcmpiA(f->node.name, current->GetName()) == 0) member = f;
    break;
  }
  bool deleted = false;
  if (member && !(member->node.flags & (kNodeParserDep | kNodeCompilerDep)) && member->node.moduleState != 1) {
    std::string file = member->node.name;
    std::string shown = file.substr(file.find_last_of('\\') + 1);
    SuspendContextHelp();
    int answer = roster::ShowBox(("Remove \"" + shown + "\" from project?").c_str(), "Message", MB_YESNO | MB_ICONQUESTION);
    ResumeContextHelp();
    if (answer == IDYES) {
      rows_.RemoveItem(current);
      doc_->cursor = member;
      DeleteCurrentFileNode(1);
      deleted = true;
    }
  }
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  if (deleted) {
    UPDATECURRENTPROJECT(12);
    UPDATEPROJECT();
    UPDATECURRENTPROJECT(1);
    roster::StatusText("Project edited.", 1);
  }
  Sync();
  LRESULT at = rows_.IndexOf(doc_->currentGroup);
  if (at >= 0) SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  REFRESHDISPLAY();
}

std::string TreeView::RowNames() const {
  std::string out;
  for (std::size_t i = 0; i < rows_.Size(); ++i) {
    std::string n = rows_.At(i)->GetName();
    out += n.substr(n.rfind('\\') + 1) + " ";
  }
  return out;
}

void TreeView::DrawRow(const DRAWITEMSTRUCT& d) {
  if (d.itemID == static_cast<UINT>(-1) || !d.itemData) return;
  auto* entry = reinterpret_cast<CPrjItem*>(d.itemData);
  HDC dc = d.hDC;
  const RECT& r = d.rcItem;
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &r, back);
  DeleteObject(back);
  const int level = entry->depth - 1;  // the top level hangs below the root
  const int textLeft = r.left + indent_ * (level + 1) + 4;
  const int boxX = textLeft - indent_ / 2, midY = r.top + (r.bottom - r.top) / 2;
  treerows::Lines lines = treerows::RowLines(entry);
  const treerows::Sign sign = treerows::BoxSign(entry);
  HGDIOBJ oldBrush = dots_ ? SelectObject(dc, dots_) : nullptr;
  if (dots_) {
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (lines.upper) TvDotsV(dc, boxX, r.top, midY);
    if (lines.lower) TvDotsV(dc, boxX, midY, r.bottom);
    for (int depth : lines.levels) TvDotsV(dc, r.left + indent_ * (depth - 1) + 4 - indent_ / 2 + indent_, r.top, r.bottom);
    // Without a box the line runs through its place.
    TvDotsH(dc, sign == treerows::Sign::kNone ? boxX : boxX + 5, textLeft, midY);
    if (lines.down) TvDotsV(dc, textLeft + indent_ / 2, midY + 5, r.bottom);
  }
  // The box with its sign: outlined with the dotted brush, a group with sub-groups only.
  if (sign != treerows::Sign::kNone) {
    RECT box{boxX - 4, midY - 4, boxX + 5, midY + 5};
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    if (dots_) Rectangle(dc, box.left, box.top, box.right + 1, box.bottom + 1);  // the null pen draws one less
    SelectObject(dc, oldPen);
    RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    FillRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT bar{box.left + 2, midY, box.right - 2, midY + 1};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (sign == treerows::Sign::kPlus) {
      RECT vbar{boxX, box.top + 2, boxX + 1, box.bottom - 2};
      FillRect(dc, &vbar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  if (oldBrush) SelectObject(dc, oldBrush);
  // The entry's picture on the normal background, then the name after the last backslash,
  // selected in the selection colours.
  bool selected = (d.itemState & ODS_SELECTED) != 0;
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const int pictureLeft = textLeft + 2;
  pictures_.DrawOnBackground(dc, entry->GetImageIndex(selected), pictureLeft, r.top + (rowHeight_ - pictures_.CellHeight()) / 2);
  const int nameLeft = pictures_.CellWidth() > 0 ? pictureLeft + pictures_.CellWidth() : textLeft + 4;
  std::string name = entry->GetName();
  name = name.substr(name.rfind('\\') + 1);
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE s{};
  GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &s);
  RECT text{nameLeft, r.top + 1, nameLeft + 4 + s.cx, r.bottom - 1};
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ExtTextOutA(dc, text.left + 2, text.top + 1, ETO_OPAQUE | ETO_CLIPPED, &text, name.c_str(), static_cast<UINT>(name.size()), nullptr);
  if (selected) DrawFocusRect(dc, &text);
  SelectObject(dc, old);
}

LRESULT CALLBACK TreeView::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    if (auto* v = static_cast<TreeView*>(cs->lpCreateParams)) v->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<TreeView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    self->hwnd_ = self->list_ = nullptr;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return self->On(msg, wp, lp);
}

LRESULT TreeView::On(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = static_cast<UINT>(rowHeight_);
      return TRUE;
    case WM_DRAWITEM:
      DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == kListId && HIWORD(wp) == LBN_DBLCLK) {
        LRESULT sel = SendMessageA(list_, LB_GETCURSEL, 0, 0);
        if (sel >= 0) Toggle(static_cast<std::size_t>(sel));
        return 0;
      }
      break;
    case WM_VKEYTOITEM:
      return -1;
    case WM_SIZE:
      if (list_) MoveWindow(list_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

}  // namespace prjwin
