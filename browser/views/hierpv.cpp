// The hierarchy view: the database's classes drawn as a graph of boxes (see hierpv.h).
#include "hierpv.h"

#include <windows.h>

#include <algorithm>

#include <commdlg.h>

#include <cstdio>

#include "pf/crt.h"
#include "pf/module.h"
#include "pf/print.h"

#include "apphost.h"
#include "args.h"
#include "brcmd.h"
#include "classcmd.h"
#include "projcmds.h"
#include "dbgutil.h"
#include "nefont.h"
#include "relay.h"
#include "srcindex.h"
#include "verbtset.h"
#include "winman.h"

namespace hierpv_local {

constexpr char kPaneClass[] = "Pilvo Hierarchy Pane";
constexpr int kSpacingX = 30;       // the gap between columns
constexpr DWORD kTypeAheadMs = 1000;  // a key later than this starts a new name
constexpr UINT_PTR kTypeAheadTimer = 1776;
constexpr COLORREF kGrey = RGB(0xC0, 0xC0, 0xC0);
constexpr uint32_t kMenuId = 206;     // the context menu ("&Hierarchy")
constexpr int kMenuOffset = 10;       // the context menu opens this far below the pointer
constexpr int kHandleHalf = 3;        // a link's end handle: 7 by 7 pixels

constexpr uint16_t kPrintVerb = 2501;
constexpr uint16_t kPrintCommand = 4203;
constexpr uint16_t kStandardPrint = 0xE107;
constexpr int kPrintingTemplate = 30722;
enum : int { kPrintTitle = 201, kPrintPrinter = 202, kPrintPort = 203, kPrintPage = 204 };

// The modeless "Printing" window of a running job: Cancel sets the abort flag.
struct sPrinting {
  HWND dialog = nullptr;
  bool aborted = false;
};
sPrinting* g_printing = nullptr;

INT_PTR CALLBACK PrintingProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
    if (g_printing) g_printing->aborted = true;
    DestroyWindow(dlg);
    if (g_printing) g_printing->dialog = nullptr;
    return TRUE;
  }
  return FALSE;
}

// While the flag is clear, the waiting messages are handled (the window's Cancel among them); a
// quit message ends the job.
BOOL CALLBACK PrintAbortProc(HDC, int) {
  MSG msg;
  while (g_printing && !g_printing->aborted && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The program ends: the job stops as a cancelled one does.
      g_printing->aborted = true;
      PostQuitMessage(static_cast<int>(msg.wParam));
      return FALSE;
    }
    if (g_printing->dialog && IsDialogMessageA(g_printing->dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return g_printing && !g_printing->aborted;
}

std::string DevNamesField(HGLOBAL names, bool port) {
  if (!names) return {};
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(names));
  if (!dn) return {};
  std::string text = reinterpret_cast<const char*>(dn) + (port ? dn->wOutputOffset : dn->wDeviceOffset);
  GlobalUnlock(names);
  return text;
}

cPlugViewDescOf g_boxesDesc("Boxes", 6002, 11, 6002, "Class", 242, []() -> PlugView* { return new HierPV; });

}  // namespace hierpv_local

void LinkHierarchyView() { (void)&hierpv_local::g_boxesDesc; }

HierPV::~HierPV() {
  if (m_options) {
    m_options->Unadvise(&m_optionsSink);
    m_options->Release();
  }
  m_watch.Stop();
  ClearGraph();
  if (m_font) DeleteObject(m_font);
}

void HierPV::ClearGraph() {
  for (iBrowserEntity* e : m_entities) e->Release();
  m_entities.clear();
  m_selected.clear();
  m_lineSelected.clear();
  m_layout = sHierLayout{};
  m_lastFound = -1;
}

int HierPV::CreateNormal(HWND parent) {
  using namespace hierpv_local;
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, kPaneClass, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PaneProc;
    wc.lpszClassName = kPaneClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
  }
  m_pane = CreateWindowExA(0, kPaneClass, "", WS_CHILD | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                           nullptr, nullptr, nullptr);
  if (!m_pane) return 1;
  SetWindowLongPtrA(m_pane, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  AttachWindow(m_pane);
  SetMenuId(kMenuId);
  if (!m_options) {
    m_options = OptionSetOf(static_cast<iUnknown*>(GetAppInterface(kIidHierOptions)));
    m_optionsSink.view = this;
    if (m_options) m_options->Advise(&m_optionsSink);
  }
  ApplyFont();
  if (Record().floating == 0) ShowWindow(m_pane, SW_SHOWNA);
  m_watch.Start(this);
  Rebuild();
  return 0;
}

void HierPV::ApplyFont() {
  sHierViewOptions options;
  if (m_options) m_options->GetValues(&options);
  if (options.font.GetKind() == cFontDesc::kUnset) options.font.Set(cFontDesc::kNamed, "Arial", 8, 0, 0);
  cFont box;
  if (!box.Create(options.font) || !box.Handle()) {
    AssertionFailed("SetFontInfo fails", "hierpv", 1187);
    if (!m_font) AssertionFailed("No Hierarchy View font set; please set one and save options.", "hierpv", 1190);
    return;
  }
  if (m_font) DeleteObject(m_font);
  m_font = box.Detach();
}

void HierPV::OptionsChanged() {
  if (m_pane) {
    ApplyFont();
    Rebuild();
    InvalidateRect(m_pane, nullptr, TRUE);
  }
  RaiseFloaters(true);
}

void HierPV::Rebuild() {
  using namespace hierpv_local;
  if (!m_pane) return;
  // A view made before its frame joined the document starts to watch it here.
  m_watch.Start(this);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // The selection stays with the classes of the same names.
  std::vector<std::string> kept;
  for (int b : SelectedBoxes()) kept.push_back(m_layout.boxes[b].name);
  ClearGraph();
  std::vector<iBrowserEntity*> classes;
  if (iSourceIndex* index = BrViewSourceIndex(this)) {
    iEntityList* list = nullptr;
    if (index->QueryTypeList(0, &list) == 0 && list) {
      classes = BrEntities(list);
      list->Release();
    }
    index->Release();
  }
  std::vector<sHierNode> nodes;
  for (iBrowserEntity* e : classes) {
    // The global scope "::" has a box of its own, a root without bases (no base connection
    // starts or ends at it).
    sHierNode node;
    node.name = BrEntityName(e);
    iEntityList* bases = nullptr;
    if (e->GetBases(&bases) && bases) {
      for (iBrowserEntity* b : BrEntities(bases)) {
        cStr named;
        b->GetPlainName(&named, 0);
        if (named.GetText()) node.bases.emplace_back(named.GetText());
        b->Release();
      }
      bases->Release();
    }
    nodes.push_back(std::move(node));
    m_entities.push_back(e);
  }
  HDC dc = GetDC(m_pane);
  HGDIOBJ before = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE a{};
  GetTextExtentPoint32A(dc, "A", 1, &a);
  auto width = [&](const std::string& text) {
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return static_cast<int>(s.cx);
  };
  // The row gap is half the height of an "A" of the box font.
  m_spacingY = (a.cy + 1) / 2;
  m_layout = LayOutHierarchy(nodes, width, tm.tmHeight, kSpacingX, m_spacingY);
  SelectObject(dc, before);
  ReleaseDC(m_pane, dc);
  m_selected.assign(m_layout.boxes.size(), 0);
  m_lineSelected.assign(m_layout.lines.size(), 0);
  for (size_t i = 0; i < m_layout.boxes.size(); ++i)
    if (std::find(kept.begin(), kept.end(), m_layout.boxes[i].name) != kept.end()) m_selected[i] = 1;
  UpdateScrollBars();
  InvalidateRect(m_pane, nullptr, TRUE);
  SetCursor(old);
}

int HierPV::WantsDeferredActivation() {
  return (static_cast<uint32_t>(BrViewCheckParse(this, 0)) & 0x800FFFFFu) == 1 ? 1 : 0;
}

int HierPV::QueryActivate() { return BrViewCheckParse(this, 1) == 0 ? 1 : 0; }

std::vector<int> HierPV::SelectedBoxes() const {
  std::vector<int> out;
  for (size_t i = 0; i < m_selected.size(); ++i)
    if (m_selected[i]) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<int> HierPV::SelectedLines() const {
  std::vector<int> out;
  for (size_t i = 0; i < m_lineSelected.size(); ++i)
    if (m_lineSelected[i]) out.push_back(static_cast<int>(i));
  return out;
}

void HierPV::UpdateScrollBars() {
  RECT client{};
  GetClientRect(m_pane, &client);
  auto set = [&](int bar, int extent, int page, int* pos) {
    const int most = std::max(0, extent - page);
    *pos = std::clamp(*pos, 0, most);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    if (bar == SB_VERT && most > kHierBarRange) {
      // Taller than the bar's range: the bar runs 0..32767 with no page, positions scaled.
      si.nMax = kHierBarRange;
      si.nPage = 0;
      si.nPos = HierBarFromPosition(*pos, most);
    } else {
      si.nMax = std::max(0, extent - 1);
      si.nPage = static_cast<UINT>(std::max(0, page));
      si.nPos = *pos;
    }
    SetScrollInfo(m_pane, bar, &si, TRUE);
    return most;
  };
  set(SB_HORZ, m_layout.width, client.right, &m_scrollX);
  m_limitY = set(SB_VERT, m_layout.height, client.bottom, &m_scrollY);
}

void HierPV::ScrollTo(int x, int y) {
  RECT client{};
  GetClientRect(m_pane, &client);
  x = std::clamp(x, 0, std::max(0, m_layout.width - static_cast<int>(client.right)));
  y = std::clamp(y, 0, std::max(0, m_layout.height - static_cast<int>(client.bottom)));
  if (x == m_scrollX && y == m_scrollY) return;
  m_scrollX = x;
  m_scrollY = y;
  UpdateScrollBars();
  InvalidateRect(m_pane, nullptr, TRUE);
}

void HierPV::Scroll(int bar, int code) {
  RECT client{};
  GetClientRect(m_pane, &client);
  const bool horz = bar == SB_HORZ;
  // A line is one class-box cell (the standard box and the spacing); a page across is the whole
  // cells that fit (a tenth of the graph when none does), a page down one cell fewer than fit (at
  // least one).
  const int line = horz ? HierScrollLine(hierpv_local::kSpacingX, true) : HierScrollLine(m_spacingY, false);
  const int fit = (horz ? client.right : client.bottom) / line;
  int page = horz ? fit * line : std::max(1, fit - 1) * line;
  if (page == 0) page = std::max(1, m_layout.width / 10);
  int pos = horz ? m_scrollX : m_scrollY;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(m_pane, bar, &si);
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = horz ? si.nTrackPos : HierPositionFromBar(si.nTrackPos, m_limitY); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = horz ? m_layout.width : m_layout.height; break;
    default: return;
  }
  if (horz)
    ScrollTo(pos, m_scrollY);
  else
    ScrollTo(m_scrollX, pos);
}

const sAgentMapEntry HierPV::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&HierPV::OnVerbRequest)},
    {&cFindTargetMsg::classRecord, static_cast<tAgentHandler>(&HierPV::OnFindTarget)},
    {&cShowClassMsg::classRecord, static_cast<tAgentHandler>(&HierPV::OnShowClass)},
    {&cFindLinkTargetMsg::classRecord, static_cast<tAgentHandler>(&HierPV::OnFindLinkTarget)},
    {nullptr, nullptr},
};
const sAgentMessageMap HierPV::map = {&PlugView::map, HierPV::entries};

void HierPV::Paint(HDC dc) {
  SetViewportOrgEx(dc, -m_scrollX, -m_scrollY, nullptr);
  DrawGraph(dc);
  // The rubber band survives the repaint: drawn once more over what was painted afresh.
  if (m_drag.shown) DrawBand(dc);
}

void HierPV::DrawBand(HDC dc) {
  // Inverted pixels: drawing the band a second time at the same place takes it away again.
  const int oldRop = SetROP2(dc, R2_NOT);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  if (m_drag.relink) {
    // The moved links: from their derived class to the pointer.
    for (int i : m_drag.lines) {
      const sHierLine& l = m_layout.lines[i];
      MoveToEx(dc, l.x1, l.y1, nullptr);
      LineTo(dc, m_drag.at.x, m_drag.at.y);
    }
  } else {
    // From each dragged class's base end to the pointer.
    for (int b : m_drag.dragged) {
      const sHierBox& box = m_layout.boxes[b];
      MoveToEx(dc, box.right, (box.top + box.bottom) / 2, nullptr);
      LineTo(dc, m_drag.at.x, m_drag.at.y);
    }
  }
  SelectObject(dc, oldPen);
  SetROP2(dc, oldRop);
}

void HierPV::InvertBand() {
  HDC dc = GetDC(m_pane);
  if (!dc) return;
  SetViewportOrgEx(dc, -m_scrollX, -m_scrollY, nullptr);
  DrawBand(dc);
  ReleaseDC(m_pane, dc);
}

void HierPV::DrawGraph(HDC dc) {
  using namespace hierpv_local;
  HGDIOBJ oldFont = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (size_t i = 0; i < m_layout.lines.size(); ++i) {
    // A link being relinked is drawn by the drag only.
    if (m_drag.relink && std::find(m_drag.lines.begin(), m_drag.lines.end(), static_cast<int>(i)) != m_drag.lines.end())
      continue;
    const sHierLine& l = m_layout.lines[i];
    MoveToEx(dc, l.x1, l.y1, nullptr);
    LineTo(dc, l.x2, l.y2);
  }
  const bool printing = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER;
  HBRUSH grey = CreateSolidBrush(kGrey);
  HBRUSH chosen = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < m_layout.boxes.size(); ++i) {
    const sHierBox& b = m_layout.boxes[i];
    const bool on = m_selected[i] != 0;
    HGDIOBJ oldBrush = SelectObject(dc, on ? chosen : grey);
    Rectangle(dc, b.left, b.top, b.right, b.bottom);
    SelectObject(dc, oldBrush);
    SetTextColor(dc, on ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
    RECT text{b.left, b.top, b.right, b.bottom};
    DrawTextA(dc, b.name.c_str(), static_cast<int>(b.name.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // Selected links once more above the boxes, 2 pixels wide in the highlight colour (black and 1
  // pixel on a printer), with the handle at their base end.
  HPEN chosenPen = CreatePen(PS_SOLID, printing ? 1 : 2, printing ? RGB(0, 0, 0) : GetSysColor(COLOR_HIGHLIGHT));
  SelectObject(dc, chosenPen);
  for (size_t i = 0; i < m_layout.lines.size(); ++i) {
    if (!m_lineSelected[i]) continue;
    const sHierLine& l = m_layout.lines[i];
    MoveToEx(dc, l.x1, l.y1, nullptr);
    LineTo(dc, l.x2, l.y2);
    RECT handle{l.x2 - kHandleHalf, l.y2 - kHandleHalf, l.x2 + kHandleHalf + 1, l.y2 + kHandleHalf + 1};
    FillRect(dc, &handle, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(chosenPen);
  DeleteObject(pen);
  DeleteObject(grey);
  DeleteObject(chosen);
}

int HierPV::BoxAt(int x, int y) const {
  for (size_t i = 0; i < m_layout.boxes.size(); ++i) {
    const sHierBox& b = m_layout.boxes[i];
    if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return static_cast<int>(i);
  }
  return -1;
}

int HierPV::LineNear(int x, int y) const {
  int best = -1;
  uint32_t bestDistance = kHierLineNone;
  for (size_t i = 0; i < m_layout.lines.size(); ++i) {
    const sHierLine& l = m_layout.lines[i];
    const uint32_t d = HierLineDistance(l.x1, l.y1, l.x2, l.y2, x, y);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

int HierPV::HandleAt(int x, int y) const {
  using hierpv_local::kHandleHalf;
  for (size_t i = 0; i < m_layout.lines.size(); ++i) {
    if (!m_lineSelected[i]) continue;
    const sHierLine& l = m_layout.lines[i];
    if (x >= l.x2 - kHandleHalf && x <= l.x2 + kHandleHalf && y >= l.y2 - kHandleHalf && y <= l.y2 + kHandleHalf)
      return static_cast<int>(i);
  }
  return -1;
}

bool HierPV::AnyBoxSelected() const { return std::find(m_selected.begin(), m_selected.end(), 1) != m_selected.end(); }

bool HierPV::AnyLineSelected() const {
  return std::find(m_lineSelected.begin(), m_lineSelected.end(), 1) != m_lineSelected.end();
}

void HierPV::DeselectAll() {
  std::fill(m_selected.begin(), m_selected.end(), 0);
  std::fill(m_lineSelected.begin(), m_lineSelected.end(), 0);
}

void HierPV::MouseDown(int x, int y, WPARAM keys) {
  const bool left = (keys & MK_LBUTTON) != 0, control = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  // A press on a selected link's base-end handle keeps the selection.
  if (HandleAt(x, y) >= 0) return;
  const int box = BoxAt(x, y);
  const int line = box < 0 ? LineNear(x, y) : -1;
  bool boxChosen = false;
  if (!shift && !control) {
    if (box >= 0 || line >= 0 || left) DeselectAll();
    if (box >= 0) m_selected[box] = boxChosen = true;
    if (line >= 0) m_lineSelected[line] = 1;
  } else if (!shift) {
    // Control: the item hit changes its state; boxes and links are never selected together.
    if (box >= 0 && m_selected[box]) {
      m_selected[box] = 0;
    } else if (box >= 0 && !AnyLineSelected()) {
      m_selected[box] = boxChosen = true;
    } else if (line >= 0 && m_lineSelected[line]) {
      m_lineSelected[line] = 0;
    } else if (line >= 0 && !AnyBoxSelected()) {
      m_lineSelected[line] = 1;
    }
  }
  InvalidateRect(m_pane, nullptr, TRUE);
  if (boxChosen && left) ReportSelection();
}

void HierPV::DoubleClick(int x, int y) {
  const int box = BoxAt(x, y);
  if (box < 0) return;
  if (!m_selected[box]) {
    DeselectAll();
    m_selected[box] = 1;
    InvalidateRect(m_pane, nullptr, TRUE);
  }
  ReportSelection();
  ActivateSelection();
}

void HierPV::SetCursorAt(int x, int y) {
  LPCSTR shape = IDC_CROSS;
  const int box = BoxAt(x, y);
  if (HandleAt(x, y) >= 0 || (box >= 0 && m_selected[box]))
    shape = IDC_UPARROW;
  else if (box >= 0 || LineNear(x, y) >= 0)
    shape = IDC_ARROW;
  SetCursor(LoadCursorA(nullptr, shape));
}

void HierPV::SelectOnly(int box, bool centre) {
  DeselectAll();
  if (box >= 0) m_selected[box] = 1;
  if (box >= 0 && centre) {
    RECT client{};
    GetClientRect(m_pane, &client);
    const sHierBox& b = m_layout.boxes[box];
    ScrollTo((b.left + b.right) / 2 - client.right / 2, (b.top + b.bottom) / 2 - client.bottom / 2);
  }
  InvalidateRect(m_pane, nullptr, TRUE);
}

void HierPV::ActivateSelection() {
  const std::vector<int> chosen = SelectedBoxes();
  if (chosen.size() != 1) return;
  const std::string name = m_layout.boxes[chosen[0]].name;
  cShowViewMsg show;
  show.kind = kViewClassEditor;
  SendUp(&show);
  if (!show.answer) return;
  cShowClassMsg select;
  select.name = name;
  show.answer->SendDown(&select);
}

void HierPV::ReportSelection() {
  const std::vector<int> chosen = SelectedBoxes();
  if (chosen.size() != 1) return;
  // The frame's other views (a floating member list) select the class.
  cSelectObjectRequestMsg request;
  request.code = 0;
  request.object.Assign(m_entities[chosen[0]]);
  SendToSourcesFirst(&request);
  // The document's window set relays nothing between its views: a member list floating beside
  // the graph is found and told the class here.
  cShowViewMsg find;
  find.kind = kViewMembers;
  find.mode = 2;
  find.existingOnly = 1;
  SendUp(&find);
  if (find.answer && find.answer->Record().floating) {
    cSelectObjectMsg select;
    select.origin = this;
    select.object.Assign(m_entities[chosen[0]]);
    find.answer->HandleMessage(&select);
  }
  // A source view floating beside the graph shows the class's declaration.
  cShowViewMsg source;
  source.kind = kViewSource;
  source.mode = 2;
  source.existingOnly = 1;
  SendUp(&source);
  std::pair<std::string, long> where;
  if (source.answer && source.answer->Record().floating && BrShowLocation(m_entities[chosen[0]], true, &where)) {
    cSrcLocation at;
    at.SetFile(cFileSpec(cFileSpec::kFile, where.first.c_str()));
    if (where.second >= 1) at.SetLine(where.second);
    cGotoLocationMsg go;
    go.location = &at;
    source.answer->HandleMessage(&go);
  }
}

bool HierPV::FindAndSelect(bool next) {
  const int count = static_cast<int>(m_layout.boxes.size());
  // The boxes in name order; "next" goes on after the last one found.
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const int c = _stricmp(m_layout.boxes[a].name.c_str(), m_layout.boxes[b].name.c_str());
    return c != 0 ? c < 0 : m_layout.boxes[a].name < m_layout.boxes[b].name;
  });
  int start = 0;
  if (next && m_lastFound >= 0) start = static_cast<int>(std::find(order.begin(), order.end(), m_lastFound) - order.begin()) + 1;
  for (int k = start; k < count; ++k) {
    // A class is found by its name without its scopes: the part after the last "::" (C++
    // namespaces and enclosing classes) or the last '.' (Java packages).
    const std::string& name = m_layout.boxes[order[k]].name;
    const size_t scope = name.rfind("::"), dot = name.rfind('.');
    size_t from = 0;
    if (scope != std::string::npos) from = scope + 2;
    if (dot != std::string::npos && dot + 1 > from) from = dot + 1;
    if (from == name.size()) from = 0;  // the global scope "::"
    const char* plain = name.c_str() + from;
    if (_strnicmp(plain, m_typed.c_str(), m_typed.size()) == 0) {
      m_lastFound = order[k];
      SelectOnly(order[k], true);
      return true;
    }
  }
  return false;
}

void HierPV::Char(char ch) {
  const DWORD now = GetTickCount();
  // A pause starts a new name (Tab goes on with the old one).
  if (ch != '\t' && now - m_typedAt > hierpv_local::kTypeAheadMs) m_typed.clear();
  bool next = false, appended = false;
  switch (ch) {
    case '\r':
      // Enter: the class goes to the other views now, and no report follows.
      StopTypeAhead();
      ReportSelection();
      ActivateSelection();
      return;
    case '\t':
      next = true;
      break;
    case '\b':
      if (!m_typed.empty()) m_typed.pop_back();
      break;
    case 0x1B:
    case 0x03:
      m_typed.clear();
      StopTypeAhead();
      return;
    default:
      if (static_cast<unsigned char>(ch) < 0x20) return;
      m_typed += ch;
      appended = true;
      break;
  }
  if (!m_typed.empty() && !FindAndSelect(next)) {
    MessageBeep(0xFFFFFFFF);
    if (appended) m_typed.pop_back();
  }
  StartTypeAheadTimer();
}

void HierPV::StartTypeAheadTimer() {
  if (m_timer) KillTimer(m_pane, m_timer);
  m_timer = SetTimer(m_pane, hierpv_local::kTypeAheadTimer, hierpv_local::kTypeAheadMs, nullptr);
  m_typedAt = GetTickCount();
}

void HierPV::StopTypeAhead() {
  if (m_timer) KillTimer(m_pane, m_timer);
  m_timer = 0;
  m_typedAt = 0;
}

void HierPV::TypeAheadTimer() {
  if (!m_timer) {
    AssertionFailed("Type-ahead timer message without a running timer", "hierpvpn", 658);
    return;
  }
  KillTimer(m_pane, m_timer);
  m_timer = 0;
  ReportSelection();
}

LRESULT CALLBACK HierPV::PaneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<HierPV*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (self) self->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      if (self) self->UpdateScrollBars();
      return 0;
    case WM_HSCROLL:
      if (self) self->Scroll(SB_HORZ, LOWORD(wp));
      return 0;
    case WM_VSCROLL:
      if (self) self->Scroll(SB_VERT, LOWORD(wp));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      SetFocus(hwnd);
      if (self) {
        const int x = static_cast<short>(LOWORD(lp)) + self->m_scrollX, y = static_cast<short>(HIWORD(lp)) + self->m_scrollY;
        const std::vector<int> before = self->SelectedBoxes();
        if (msg == WM_LBUTTONDOWN) self->StopTypeAhead();
        self->MouseDown(x, y, wp);
        if (msg == WM_LBUTTONDOWN && !(wp & MK_SHIFT) && self->HandleAt(x, y) < 0) self->DragPress(self->BoxAt(x, y), wp, before);
        else if (msg == WM_LBUTTONDOWN && !(wp & MK_SHIFT)) self->RelinkPress(x, y);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (self && self->m_drag.pressed) self->TrackMove(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return 0;
    case WM_LBUTTONUP:
      if (self && self->m_drag.pressed && self->m_drag.relink)
        self->RelinkDrop(static_cast<short>(LOWORD(lp)) + self->m_scrollX, static_cast<short>(HIWORD(lp)) + self->m_scrollY);
      else if (self && self->m_drag.pressed)
        self->DragDrop(static_cast<short>(LOWORD(lp)) + self->m_scrollX, static_cast<short>(HIWORD(lp)) + self->m_scrollY);
      return 0;
    case WM_KEYDOWN:
      // Escape cancels a drag (a relink's links come back selected).
      if (self && wp == VK_ESCAPE && self->m_drag.pressed) {
        self->DragEnd();
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      if (self && self->m_drag.pressed && reinterpret_cast<HWND>(lp) != hwnd) self->DragEnd();
      return 0;
    case WM_RBUTTONUP:
      if (self) {
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &at);
        at.y += hierpv_local::kMenuOffset;
        self->TrackContextMenu(at, nullptr);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (self) {
        self->StopTypeAhead();
        self->DoubleClick(static_cast<short>(LOWORD(lp)) + self->m_scrollX, static_cast<short>(HIWORD(lp)) + self->m_scrollY);
      }
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wp) != hwnd) return 0;
      if (LOWORD(lp) != HTCLIENT || !self) break;
      {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(hwnd, &at);
        if (self->m_drag.active && self->m_drag.target >= 0 && !self->DragAcceptable(self->m_drag.target))
          SetCursor(LoadCursorA(nullptr, IDC_NO));
        else
          self->SetCursorAt(at.x + self->m_scrollX, at.y + self->m_scrollY);
      }
      return 1;
    case WM_SETFOCUS:
      if (self) self->OnActivateView(1);
      return 0;
    case WM_KILLFOCUS:
      if (self) {
        self->OnActivateView(0);
        // A pending type-ahead report goes out at once.
        if (self->m_timer) self->TypeAheadTimer();
      }
      return 0;
    case WM_TIMER:
      if (wp != hierpv_local::kTypeAheadTimer) break;
      if (self) self->TypeAheadTimer();
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_CHAR:
      if (self && wp < 0x80) self->Char(static_cast<char>(wp));
      return 0;
    case WM_NCDESTROY:
      if (self) {
        self->m_pane = nullptr;
        self->m_watch.Stop();
        BrViewWindowGone(self, hwnd);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void HierPV::DragPress(int box, WPARAM keys, const std::vector<int>& selectedBefore) {
  m_drag = sLinkDrag();
  if (box < 0 || box >= static_cast<int>(m_entities.size()) || m_entities[box]->GetKind() == 0) return;
  m_drag.startBox = box;
  m_drag.dragged.push_back(box);
  if (keys & MK_CONTROL)
    for (int b : selectedBefore)
      if (b != box) m_drag.dragged.push_back(b);
  std::sort(m_drag.dragged.begin(), m_drag.dragged.end());
  m_drag.pressed = true;
  SetCapture(m_pane);
}

bool HierPV::DragAcceptable(int box) const {
  return box >= 0 && box < static_cast<int>(m_entities.size()) && m_entities[box]->GetKind() != 0 &&
         box < static_cast<int>(m_drag.excluded.size()) && !m_drag.excluded[box];
}

void HierPV::TrackMove(int x, int y) {
  RECT client{};
  GetClientRect(m_pane, &client);
  // Outside the window the graph scrolls one line towards the pointer per move (on both axes
  // beyond a corner), the band hidden while it scrolls.
  const int lineX = HierScrollLine(hierpv_local::kSpacingX, true), lineY = HierScrollLine(m_spacingY, false);
  const int dx = x < 0 ? -lineX : x >= client.right ? lineX : 0;
  const int dy = y < 0 ? -lineY : y >= client.bottom ? lineY : 0;
  const bool scrolls = dx != 0 || dy != 0;
  if (scrolls) {
    DragMove(x + m_scrollX, y + m_scrollY, kBandHide);
    ScrollTo(m_scrollX + dx, m_scrollY + dy);
    UpdateWindow(m_pane);
  }
  // The band's end stays inside the window.
  x = std::clamp(x, 0, std::max(0, static_cast<int>(client.right) - 1));
  y = std::clamp(y, 0, std::max(0, static_cast<int>(client.bottom) - 1));
  DragMove(x + m_scrollX, y + m_scrollY, scrolls ? kBandShow : kBandMove);
}

void HierPV::DragMove(int x, int y, int phase) {
  if (phase == kBandHide) {
    // Taken off the screen before the window scrolls under it.
    if (m_drag.shown) InvertBand();
    m_drag.shown = false;
    return;
  }
  if (!m_drag.active) {
    const sHierBox& start = m_layout.boxes[m_drag.startBox];
    // The drag begins once the pointer leaves the box it started on.
    if (x >= start.left && x < start.right && y >= start.top && y < start.bottom) return;
    m_drag.active = true;
    // The classes a drop may not make derived: the dragged ones, their direct derived classes
    // and all their ancestors (a duplicate link or a cycle).
    std::vector<char>& ex = m_drag.excluded;
    ex.assign(m_layout.boxes.size(), 0);
    std::vector<int> todo = m_drag.dragged;
    for (int b : m_drag.dragged) {
      ex[b] = 1;
      for (const sHierLine& l : m_layout.lines)
        if (l.base == b) ex[l.derived] = 1;
    }
    while (!todo.empty()) {
      const int b = todo.back();
      todo.pop_back();
      for (const sHierLine& l : m_layout.lines)
        if (l.derived == b && !ex[l.base]) {
          ex[l.base] = 1;
          todo.push_back(l.base);
        } else if (l.derived == b) {
          ex[l.base] = 1;
        }
    }
    std::fill(m_selected.begin(), m_selected.end(), 0);
    for (int b : m_drag.dragged) m_selected[b] = 1;
    InvalidateRect(m_pane, nullptr, TRUE);
  }
  // The band moves: taken away where it was, drawn where the pointer is.
  if (m_drag.shown) InvertBand();
  m_drag.at = POINT{x, y};
  InvertBand();
  m_drag.shown = true;
  const int box = BoxAt(x, y);
  if (box != m_drag.target) {
    if (m_drag.highlighted && m_drag.target >= 0) m_selected[m_drag.target] = 0;
    m_drag.highlighted = false;
    m_drag.target = box;
    if (DragAcceptable(box)) {
      m_selected[box] = 1;
      m_drag.highlighted = true;
    }
    InvalidateRect(m_pane, nullptr, TRUE);
  }
  SetCursor(LoadCursorA(nullptr, box >= 0 && !DragAcceptable(box) ? IDC_NO : IDC_ARROW));
}

void HierPV::DragEnd(bool restore) {
  if (m_drag.shown) InvertBand();
  if (m_drag.highlighted && m_drag.target >= 0) m_selected[m_drag.target] = 0;
  const bool was = m_drag.pressed;
  if (m_drag.relink && restore)
    for (int l : m_drag.lines)
      if (l < static_cast<int>(m_lineSelected.size())) m_lineSelected[l] = 1;
  m_drag = sLinkDrag();
  if (was && GetCapture() == m_pane) ReleaseCapture();
  InvalidateRect(m_pane, nullptr, TRUE);
}

void HierPV::DragDrop(int x, int y) {
  if (!m_drag.active) {
    DragEnd();
    return;
  }
  const int box = BoxAt(x, y);
  const bool acceptable = DragAcceptable(box);
  const std::vector<int> dragged = m_drag.dragged;
  DragEnd();
  if (box >= 0 && !acceptable) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  iSourceIndex* found = BrViewSourceIndex(this);
  if (!found) return;
  auto* index = static_cast<cSourceIndex*>(found);
  // The dragged classes are the selection the commands collect.
  std::fill(m_selected.begin(), m_selected.end(), 0);
  for (int b : dragged) m_selected[b] = 1;
  if (box < 0) {
    // Empty space: a new class derived from the dragged ones.
    cCreateClassCmd create(index, this);
    create.Route(this, 0);
    cArgs args;
    create.RunDialog(&args);
  } else {
    const std::string name = m_layout.boxes[box].name;
    cAddBaseCmd add(index);
    add.AddEntity(m_entities[box]);
    if (add.CollectBases(this)) {
      cShowClassMsg show;
      show.name = name;
      OnShowClass(&show);
    }
  }
  found->Release();
}

void HierPV::RelinkPress(int x, int y) {
  m_drag = sLinkDrag();
  m_drag.lines = SelectedLines();
  if (m_drag.lines.empty()) return;
  m_drag.relink = true;
  for (int l : m_drag.lines) {
    const int d = m_layout.lines[l].derived;
    if (std::find(m_drag.dragged.begin(), m_drag.dragged.end(), d) == m_drag.dragged.end()) m_drag.dragged.push_back(d);
  }
  // Not to be the new base: the derived classes, their direct bases and direct derived classes,
  // and all their descendants (a duplicate link or a cycle).
  std::vector<char>& ex = m_drag.excluded;
  ex.assign(m_layout.boxes.size(), 0);
  std::vector<int> todo;
  for (int d : m_drag.dragged) {
    ex[d] = 1;
    todo.push_back(d);
    for (const sHierLine& l : m_layout.lines)
      if (l.derived == d) ex[l.base] = 1;
  }
  while (!todo.empty()) {
    const int b = todo.back();
    todo.pop_back();
    for (const sHierLine& l : m_layout.lines)
      if (l.base == b && !ex[l.derived]) {
        ex[l.derived] = 1;
        todo.push_back(l.derived);
      }
  }
  // The moved links leave the selection while they move.
  DeselectAll();
  m_drag.active = m_drag.pressed = true;
  // The band is there from the press: the repaint draws it.
  m_drag.at = POINT{x, y};
  m_drag.shown = true;
  SetCapture(m_pane);
  InvalidateRect(m_pane, nullptr, TRUE);
}

void HierPV::RelinkDrop(int x, int y) {
  const int box = BoxAt(x, y);
  if (box < 0 || !DragAcceptable(box)) {
    DragEnd();
    return;
  }
  const std::vector<int> lines = m_drag.lines;
  const std::string name = m_layout.boxes[box].name;
  iSourceIndex* found = BrViewSourceIndex(this);
  if (!found) {
    DragEnd();
    return;
  }
  cReplaceBaseCmd replace(static_cast<cSourceIndex*>(found));
  replace.newBase = name;
  for (int l : lines) CollectConnection(l, &replace);
  DragEnd(false);
  // Refused or failed: the links come back selected (a replacement rebuilds the graph).
  if (!replace.Execute() && lines.size() <= m_lineSelected.size()) {
    for (int l : lines) m_lineSelected[l] = 1;
    InvalidateRect(m_pane, nullptr, TRUE);
  }
  found->Release();
}

void HierPV::CollectConnection(int line, cBaseConnCommand* into) {
  const sHierLine& l = m_layout.lines[line];
  if (l.derived >= static_cast<int>(m_entities.size()) || l.base >= static_cast<int>(m_layout.boxes.size())) return;
  // The derived class's connection named after the base's box.
  iEntityList* bases = nullptr;
  if (!m_entities[l.derived]->GetBases(&bases) || !bases) return;
  for (iBrowserEntity* b : BrEntities(bases)) {
    cStr named;
    b->GetPlainName(&named, 0);
    if (named.GetText() && m_layout.boxes[l.base].name == named.GetText()) into->AddBaseConn(b);
    b->Release();
  }
  bases->Release();
}

int HierPV::OnFindTarget(cAgentMessage* message) {
  auto* find = static_cast<cFindTargetMsg*>(message);
  if (find->memberFlag != 0) return 0;
  const std::vector<int> boxes = SelectedBoxes();
  if (boxes.empty()) return 0;
  if (!find->collector) {
    find->Offer(this, 1);
    return 0;
  }
  for (int b : boxes)
    if (b < static_cast<int>(m_entities.size())) find->collector->AddEntity(m_entities[b]);
  return 1;
}

int HierPV::OnFindLinkTarget(cAgentMessage* message) {
  auto* find = static_cast<cFindLinkTargetMsg*>(message);
  const std::vector<int> lines = SelectedLines();
  if (lines.empty()) return 0;
  if (!find->collector) {
    find->Offer(this, 1);
    return 0;
  }
  for (int l : lines) CollectConnection(l, find->collector);
  return 1;
}

void HierPV::VisibilityChanged(int visible) {
  if (visible && !m_floatersRaised) RaiseFloaters(true);
}

void HierPV::RaiseFloaters(bool force) {
  if (!m_pane) {
    AssertionFailed("HierPV::RaiseFloaters before window", "hierpv", 2634);
    return;
  }
  m_floatersRaised = true;
  sHierViewOptions options;
  if (m_options) m_options->GetValues(&options);
  // The source view first, then the member list, each by its option.
  const struct {
    uint32_t kind;
    int32_t wanted;
  } floaters[] = {{kViewSource, options.showEditor}, {kViewMembers, options.showMember}};
  for (const auto& f : floaters) {
    if (!force && !f.wanted) continue;
    cShowViewMsg show;
    show.kind = f.kind;
    show.mode = IsVisible() ? 1 : 2;
    // Without the option only an open window answers; none is made.
    show.existingOnly = f.wanted ? 0 : 1;
    SendUp(&show);
    if (force && !f.wanted && show.answer) {
      HWND window = show.answer->GetWindow();
      HWND frame = window ? GetAncestor(window, GA_ROOT) : nullptr;
      // A view inside a frame with other views stays: only a floating one closes.
      if (frame && show.answer->Record().floating) PostMessageA(frame, WM_CLOSE, 0, 0);
    }
  }
}

int HierPV::OnShowClass(cAgentMessage* message) {
  auto* show = static_cast<cShowClassMsg*>(message);
  for (size_t b = 0; b < m_layout.boxes.size(); ++b)
    if (m_layout.boxes[b].name == show->name) {
      SelectOnly(static_cast<int>(b), true);
      InvalidateRect(m_pane, nullptr, TRUE);
      break;
    }
  return 0;
}

int HierPV::OnVerbRequest(cAgentMessage* message) {
  using namespace hierpv_local;
  auto* request = static_cast<cVerbRequest*>(message);
  const bool print = request->commandId ? request->commandId == kPrintCommand || request->commandId == kStandardPrint
                                        : request->verbId == kPrintVerb;
  if (!print) return 0;
  if (request->kind == 3) {
    request->result = 2;
    return 1;
  }
  request->result = Print() ? 2 : 1;
  return 1;
}

bool HierPV::Print() {
  using namespace hierpv_local;
  // A graph without boxes prints nothing, and no dialog asks for a printer.
  if (m_layout.boxes.empty() || !m_pane) return false;
  HWND main = GetAncestor(m_pane, GA_ROOT);
  if (auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId))) {
    if (HWND w = windows->GetMainWindow()) main = w;
    windows->Release();
  }
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = main;
  pd.Flags = PD_RETURNDC | PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
  pd.nMinPage = 1;
  pd.nMaxPage = 0xFFFF;
  pd.nFromPage = 1;
  pd.nToPage = 0xFFFF;
  pd.nCopies = 1;
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  if (modal) modal->BeginModal();
  const BOOL chosen = PrintDlgA(&pd);
  if (modal) {
    modal->EndModal();
    modal->Release();
  }
  auto freeBlocks = [&] {
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
  };
  if (!chosen || !pd.hDC) {
    if (pd.hDC) DeleteDC(pd.hDC);
    freeBlocks();
    return false;
  }
  HDC dc = pd.hDC;
  const std::string printer = DevNamesField(pd.hDevNames, false), port = DevNamesField(pd.hDevNames, true);
  freeBlocks();

  // The graph's units are the screen's pixels; the printer draws them at the same size.
  HDC screen = GetDC(nullptr);
  const int screenX = GetDeviceCaps(screen, LOGPIXELSX), screenY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int printerX = GetDeviceCaps(dc, LOGPIXELSX), printerY = GetDeviceCaps(dc, LOGPIXELSY);
  const int pageX = MulDiv(GetDeviceCaps(dc, HORZRES), screenX, printerX);
  const int pageY = MulDiv(GetDeviceCaps(dc, VERTRES), screenY, printerY);
  const sHierTiling tiling = HierTilePages(m_layout.width, m_layout.height, pageX, pageY, kSpacingX, 0);
  int from = 1, to = tiling.Pages();
  if (pd.Flags & PD_PAGENUMS) {
    from = std::clamp<int>(pd.nFromPage, 1, std::max(1, tiling.Pages()));
    to = std::clamp<int>(pd.nToPage, 1, std::max(1, tiling.Pages()));
  }
  if (tiling.Pages() == 0) {
    DeleteDC(dc);
    return false;
  }

  // The window the user printed from is active again once the job is over (the "Printing" window
  // going would leave the main window, its owner, active). Known by its handle: closing the program
  // meanwhile destroys it.
  const HWND frame = GetAncestor(m_pane, GA_ROOT);
  const HWND pane = m_pane;
  auto reactivate = [frame, pane] {
    if (!IsWindow(frame) || !IsWindow(pane)) return;
    SetActiveWindow(frame);
    SetFocus(pane);
  };
  // The "Printing" window: the title, the printer and its port, the page going out.
  char caption[128] = "";
  GetWindowTextA(main, caption, sizeof caption);
  if (char* dash = strstr(caption, " - ")) *dash = 0;
  char title[256] = "";
  GetWindowTextA(GetAncestor(m_pane, GA_ROOT), title, sizeof title);
  sPrinting printing;
  g_printing = &printing;
  printing.dialog = CreateDialogParamA(pf::ThisModule(), MAKEINTRESOURCEA(kPrintingTemplate), main, &PrintingProc, 0);
  if (printing.dialog) {
    SetWindowTextA(printing.dialog, caption);
    SetDlgItemTextA(printing.dialog, kPrintTitle, title);
    SetDlgItemTextA(printing.dialog, kPrintPrinter, printer.c_str());
    const std::string on = "on " + port;
    SetDlgItemTextA(printing.dialog, kPrintPort, on.c_str());
    RECT r{}, d{};
    GetWindowRect(printing.dialog, &r);
    GetWindowRect(GetDesktopWindow(), &d);
    SetWindowPos(printing.dialog, nullptr, (d.right - (r.right - r.left)) / 2, (d.bottom - (r.bottom - r.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(printing.dialog, SW_SHOW);
    UpdateWindow(printing.dialog);
  }
  SetAbortProc(dc, &PrintAbortProc);
  std::string docName(title);
  if (docName.size() > 31) docName.resize(31);
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = docName.c_str();
  if (StartDocA(dc, &doc) <= 0) {
    // A job cancelled before it started (Cancel, or the program ending) failed for no fault.
    if (!printing.aborted) BrModalMessageBox(main, "Could not start print job.", caption, MB_OK | MB_ICONEXCLAMATION);
    if (printing.dialog) DestroyWindow(printing.dialog);
    g_printing = nullptr;
    DeleteDC(dc);
    reactivate();
    return false;
  }
  EnableWindow(main, FALSE);
  const int step = to < from ? -1 : 1;
  bool failed = false;
  for (int page = from; !failed && page != to + step; page += step) {
    if (StartPage(dc) <= 0) {
      failed = true;
      break;
    }
    char label[32];
    std::snprintf(label, sizeof label, "Page %d", page);
    if (printing.dialog) SetDlgItemTextA(printing.dialog, kPrintPage, label);
    int column = 0, row = 0;
    HierTileOfPage(tiling, page, &column, &row);
    const int offX = tiling.printableX * column, offY = tiling.printableY * row;
    SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, screenX, screenY, nullptr);
    SetViewportExtEx(dc, printerX, printerY, nullptr);
    // The tile's top-left corner at the page's: nothing is clipped, so the margin strips show the
    // start of the neighbouring tiles.
    SetWindowOrgEx(dc, offX, offY, nullptr);
    SetBkMode(dc, TRANSPARENT);
    DrawGraph(dc);
    // Cutting marks at the tile's inner corners, a quarter inch each way.
    int width = tiling.printableX, height = tiling.printableY;
    if (row == tiling.rows - 1) height += tiling.marginY - 2;
    if (column == tiling.columns - 1) width += tiling.marginX - 2;
    const int armX = MulDiv(printerX / 4, screenX, printerX), armY = MulDiv(printerY / 4, screenY, printerY);
    const unsigned marks = HierTileMarks(tiling, column, row);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    auto cross = [&](int x, int y) {
      MoveToEx(dc, x - armX, y, nullptr);
      LineTo(dc, x + armX + 1, y);
      MoveToEx(dc, x, y - armY, nullptr);
      LineTo(dc, x, y + armY + 1);
    };
    if (marks & kHierMarkTopLeft) cross(offX, offY);
    if (marks & kHierMarkBottomLeft) cross(offX, offY + height);
    if (marks & kHierMarkTopRight) cross(offX + width, offY);
    if (marks & kHierMarkBottomRight) cross(offX + width, offY + height);
    SelectObject(dc, oldPen);
    // The page's tile, "(column,row)", in its bottom-right corner.
    HGDIOBJ oldFont = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
    std::snprintf(label, sizeof label, "(%d,%d)", column + 1, row + 1);
    SIZE size{};
    GetTextExtentPoint32A(dc, label, static_cast<int>(strlen(label)), &size);
    const int right = offX + tiling.printableX + tiling.marginX, bottom = offY + tiling.printableY + tiling.marginY;
    RECT where{right - size.cx, bottom - size.cy, right, bottom};
    DrawTextA(dc, label, -1, &where, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    RestoreDC(dc, -1);
    if (EndPage(dc) < 0) failed = true;
  }
  if (!failed) EndDoc(dc);
  EnableWindow(main, TRUE);
  if (printing.dialog) DestroyWindow(printing.dialog);
  g_printing = nullptr;
  DeleteDC(dc);
  reactivate();
  return !failed;
}
