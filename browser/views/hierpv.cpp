#include "hierpv.h"

#include <windows.h>

#include <algorithm>

#include "pf/crt.h"

#include "apphost.h"
#include "relay.h"
#include "srcindex.h"

namespace hierpv_local {

constexpr char kPaneClass[] = "Pilvo Hierarchy Pane";
constexpr int kSpacingX = 30;       // the gap between columns
constexpr DWORD kTypeAheadMs = 1000;  // a key later than this starts a new name
constexpr COLORREF kGrey = RGB(0xC0, 0xC0, 0xC0);

cPlugViewDescOf g_boxesDesc("Boxes", 6002, 11, 6002, "Class", 242, []() -> PlugView* { return new HierPV; });

}  // namespace hierpv_local

void LinkHierarchyView() { (void)&hierpv_local::g_boxesDesc; }

HierPV::~HierPV() {
  m_watch.Stop();
  ClearGraph();
  if (m_font) DeleteObject(m_font);
}

void HierPV::ClearGraph() {
  for (iBrowserEntity* e : m_entities) e->Release();
  m_entities.clear();
  m_selected.clear();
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
  // The box font: Arial, 8 points.
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  m_font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  AttachWindow(m_pane);
  if (Record().floating == 0) ShowWindow(m_pane, SW_SHOWNA);
  m_watch.Start(this);
  Rebuild();
  return 0;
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
    // The global scope is no class of the graph.
    if (e->GetKind() == 0) {
      e->Release();
      continue;
    }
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
  m_layout = LayOutHierarchy(nodes, width, tm.tmHeight, kSpacingX, (a.cy + 1) / 2);
  SelectObject(dc, before);
  ReleaseDC(m_pane, dc);
  m_selected.assign(m_layout.boxes.size(), 0);
  for (size_t i = 0; i < m_layout.boxes.size(); ++i)
    if (std::find(kept.begin(), kept.end(), m_layout.boxes[i].name) != kept.end()) m_selected[i] = 1;
  UpdateScrollBars();
  InvalidateRect(m_pane, nullptr, TRUE);
  SetCursor(old);
}

std::vector<int> HierPV::SelectedBoxes() const {
  std::vector<int> out;
  for (size_t i = 0; i < m_selected.size(); ++i)
    if (m_selected[i]) out.push_back(static_cast<int>(i));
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
    si.nMax = std::max(0, extent - 1);
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = *pos;
    SetScrollInfo(m_pane, bar, &si, TRUE);
  };
  set(SB_HORZ, m_layout.width, client.right, &m_scrollX);
  set(SB_VERT, m_layout.height, client.bottom, &m_scrollY);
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
  const int line = horz ? std::max(1, m_layout.cellWidth) : std::max(1, m_layout.cellHeight);
  // A page is one cell fewer than fit (at least one cell).
  const int fit = (horz ? client.right : client.bottom) / line;
  const int page = std::max(1, fit - 1) * line;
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
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = horz ? m_layout.width : m_layout.height; break;
    default: return;
  }
  if (horz)
    ScrollTo(pos, m_scrollY);
  else
    ScrollTo(m_scrollX, pos);
}

void HierPV::Paint(HDC dc) {
  using namespace hierpv_local;
  SetViewportOrgEx(dc, -m_scrollX, -m_scrollY, nullptr);
  HGDIOBJ oldFont = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (const sHierLine& l : m_layout.lines) {
    MoveToEx(dc, l.x1, l.y1, nullptr);
    LineTo(dc, l.x2, l.y2);
  }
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
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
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

void HierPV::Click(int x, int y, bool control) {
  const int box = BoxAt(x + m_scrollX, y + m_scrollY);
  if (control) {
    if (box < 0) return;
    m_selected[box] = !m_selected[box];
    InvalidateRect(m_pane, nullptr, TRUE);
  } else {
    SelectOnly(box, false);
  }
  TellSelection();
}

void HierPV::SelectOnly(int box, bool centre) {
  std::fill(m_selected.begin(), m_selected.end(), 0);
  if (box >= 0) m_selected[box] = 1;
  if (box >= 0 && centre) {
    RECT client{};
    GetClientRect(m_pane, &client);
    const sHierBox& b = m_layout.boxes[box];
    ScrollTo((b.left + b.right) / 2 - client.right / 2, (b.top + b.bottom) / 2 - client.bottom / 2);
  }
  InvalidateRect(m_pane, nullptr, TRUE);
}

void HierPV::TellSelection() {
  const std::vector<int> chosen = SelectedBoxes();
  if (chosen.size() != 1) return;
  // The frame's other views (a floating member list) select the class.
  cSelectObjectRequestMsg request;
  request.code = 0;
  request.object.Assign(m_entities[chosen[0]]);
  SendToSourcesFirst(&request);
}

void HierPV::TypeAhead(char ch, DWORD time) {
  const int count = static_cast<int>(m_layout.boxes.size());
  bool next = false;
  if (ch == '\t') {
    if (m_typed.empty()) return;
    next = true;
  } else {
    if (m_typed.empty() || time - m_typedAt > hierpv_local::kTypeAheadMs) m_typed.clear();
    m_typed += ch;
  }
  m_typedAt = time;
  // The boxes in name order; Tab goes on after the last one found.
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const int c = _stricmp(m_layout.boxes[a].name.c_str(), m_layout.boxes[b].name.c_str());
    return c != 0 ? c < 0 : m_layout.boxes[a].name < m_layout.boxes[b].name;
  });
  int start = 0;
  if (next && m_lastFound >= 0) start = static_cast<int>(std::find(order.begin(), order.end(), m_lastFound) - order.begin()) + 1;
  for (int k = start; k < count; ++k) {
    const std::string& name = m_layout.boxes[order[k]].name;
    if (_strnicmp(name.c_str(), m_typed.c_str(), m_typed.size()) == 0) {
      m_lastFound = order[k];
      SelectOnly(order[k], true);
      TellSelection();
      return;
    }
  }
  MessageBeep(0);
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
      SetFocus(hwnd);
      if (self) self->Click(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), (wp & MK_CONTROL) != 0);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTARROWS;
    case WM_CHAR:
      if (self && (wp == '\t' || (wp >= 0x20 && wp < 0x7F))) self->TypeAhead(static_cast<char>(wp), GetMessageTime());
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
