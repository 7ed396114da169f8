// The graphic data view (see graphwin.h).
#include "graphwin.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <vector>

#include "colors.h"
#include "shelldialogs.h"
#include "viewcmds.h"
#include "viewpaint.h"
#include "wnclass.h"

namespace atrium {
namespace {

// Draws one graph at a time in a window and lets the user zoom, scroll, pick nodes and step into
// subgraphs. SetGraph turns a graph and its subgraphs into frames held in g_gw, then sends
// kMsgGraphReady, which KindProc answers by enabling the commands and centring the view. Commands,
// keys and scroll bars change the zoom, the origin or the current frame and invalidate the drawing
// area. GwPaint then maps the logical square to pixels and has the engine's walks call back
// GwDrawNode and GwDrawArc. Init must run before a graph is set, because it installs those
// callbacks.
constexpr int kGwSquare = 0x7FFF, kGwHalf = 0x3FFF;
// Direction buckets 1 to 12: cosine and sine in percent (-10 to 100 degrees).
constexpr int kGwCos[13] = {0, 98, 100, 98, 94, 87, 77, 64, 50, 34, 17, 0, -17};
// Entries k and k + 3 lie 30 degrees apart, 15 to each side of the middle of bucket k. Bucket 4
// covers slopes of 30 to 40 degrees, so its barbs take the entries for 20 and 50 degrees.
constexpr int kGwSin[13] = {0, -17, 0, 17, 34, 50, 64, 77, 87, 94, 98, 100, 98};
// Label colour slots by label kind.
constexpr int kGwLabelSlots[7] = {21, 22, 17, 23, 20, 24, 25};

// The state of the single view, shared by the window procedure and the engine's callbacks. The
// frames are owned here but the graphs are not: root, pending and each frame's graph only point at
// them, so the frames have to go before the graph does.
struct GwState {
  const Graph* root = nullptr;
  // A list, not a vector, because current points at an element and must stay valid while SetGraph
  // appends more frames.
  std::list<GraphFrame> frames;  // the root first
  GraphFrame* current = nullptr;
  std::vector<const Graph*> pending;
  bool hasSubgraphs = false, cleared = true, hit = false;
  HWND window = nullptr;
  int lastSlot = -1, labels = 0;
  // Scroll positions from 1 to kGwHalf, in units of two logical units; vPos counts downwards while
  // logical y counts upwards.
  int hPos = 1, vPos = 1;
  POINT click{};
  // The device context of the paint under way and the labels to draw after the boxes.
  HDC dc = nullptr;
  struct Label {
    // In device pixels, converted while the paint's logical mapping was still in force.
    POINT at;
    std::string text;
    COLORREF colour;
  };
  std::vector<Label> pendingLabels;
};
GwState g_gw;

// The colour slots 17 to 25: label kind 2, arcs, nodes, label kinds 4, 0, 1, 3, 5 and 6.
COLORREF g_gwColours[9] = {RGB(128, 0, 0), RGB(0, 0, 0),     RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 0, 128),
                           RGB(0, 0, 0),   RGB(0, 128, 0),   RGB(128, 0, 128),   RGB(0, 128, 128)};

// The window colour once the colour panel set one; until then the views' background brush.
bool g_gwOwnWindowColour = false;
COLORREF g_gwWindowColour = RGB(255, 255, 255);
HBRUSH g_gwWindowBrush = nullptr;

// The brush stays owned by its source, so callers must not delete it. The view's own brush is made
// on first use and kept until SetWindowColour drops it.
HBRUSH GwBackground() {
  if (g_gwOwnWindowColour) {
    if (!g_gwWindowBrush) g_gwWindowBrush = CreateSolidBrush(g_gwWindowColour);
    return g_gwWindowBrush;
  }
  HBRUSH b = Colors::BackgroundBrush();
  return b ? b : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

int GwAbs(int v) { return v < 0 ? -v : v; }
// Keeps the low 16 bits and reads them as signed, so 40000 becomes -25536. CentreOn relies on this
// wrap for its vertical origin.
int16_t Gw16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

int GwHeader() { return ViewPaint::kLayoutHeight; }

const GraphFrame* GwRootFrame() { return g_gw.frames.empty() ? nullptr : &g_gw.frames.front(); }

// Size in pixels of the whole square at the current zoom, which GwChooseFont uses to measure a
// box. The expressions must match those in GwApplyMapping, or the label fonts would be chosen for
// boxes of another size than the ones drawn.
void GwUpdateExtents(GraphFrame& f, HWND window) {
  RECT client;
  GetClientRect(window, &client);
  f.extentX = Gw16(client.right * f.zoomX);
  f.extentY = Gw16(client.bottom * f.zoomY + 12 - GwHeader());
}

// The area inside the sunken edge and clear of the scroll bars. Painting clips to it and
// GwInvalidate refreshes just this part, so scrolling does not redraw the header.
RECT GwDrawingArea(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
  return RECT{6, GwHeader() + 18, client.right - 6 - sw, client.bottom - 6 - sh};
}

void GwInvalidate() {
  if (!g_gw.window) return;
  const RECT area = GwDrawingArea(g_gw.window);
  InvalidateRect(g_gw.window, &area, FALSE);
}

void GwPlaceScrollBars(HWND window) {
  ViewRec* rec = ViewKinds::GetViewRec(window);
  if (!rec) return;
  RECT client;
  GetClientRect(window, &client);
  const int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL), header = GwHeader();
  if (rec->vScroll)
    MoveWindow(rec->vScroll, client.right - sw - 1, header + 17, sw, client.bottom - header - sh - 17, TRUE);
  if (rec->hScroll) MoveWindow(rec->hScroll, 1, client.bottom - sh - 1, client.right - sw - 1, sh, TRUE);
}

void GwSetScrollBoxes() {
  ViewRec* rec = g_gw.window ? ViewKinds::GetViewRec(g_gw.window) : nullptr;
  if (!rec) return;
  if (rec->hScroll) {
    // The range is half the logical square, which keeps every thumb position within the signed 16
    // bits that a scroll message carries.
    SetScrollRange(rec->hScroll, SB_CTL, 1, kGwHalf, FALSE);
    SetScrollPos(rec->hScroll, SB_CTL, g_gw.hPos, TRUE);
  }
  if (rec->vScroll) {
    SetScrollRange(rec->vScroll, SB_CTL, 1, kGwHalf, FALSE);
    SetScrollPos(rec->vScroll, SB_CTL, g_gw.vPos, TRUE);
  }
}

// The window centred on a point of the current frame (or the whole square without a graph).
void GwCentre(int x, int y) {
  // Without a frame there is no origin to move, but the area is still invalidated so that an old
  // drawing disappears.
  if (g_gw.current) {
    if (g_gw.window) GwUpdateExtents(*g_gw.current, g_gw.window);
    GraphWin::CentreOn(*g_gw.current, x, y);
  }
  GwInvalidate();
}

void GwRecentre() {
  if (g_gw.current)
    GwCentre(g_gw.current->posX, g_gw.current->posY);
  else
    GwCentre(kGwHalf, kGwHalf);
}

// Moves the scroll boxes to the current node's position and centres on it, so a zoom abandons any
// scrolling done since. With posX and posY at 16383, hPos becomes 8191 and vPos 16383 - 8191 =
// 8192. Needs a current frame.
void GwAfterZoom() {
  GraphFrame& f = *g_gw.current;
  g_gw.hPos = std::clamp(f.posX / 2, 1, kGwHalf);
  g_gw.vPos = std::clamp(kGwHalf - f.posY / 2, 1, kGwHalf);
  GwSetScrollBoxes();
  GwCentre(f.posX, f.posY);
}

// current points into frames, so it is reset together with the list.
void GwFreeFrames() {
  g_gw.frames.clear();
  g_gw.current = nullptr;
  g_gw.pending.clear();
  g_gw.hasSubgraphs = false;
}

// ---- The procedures the engine's walks call ----

void GwCollect(const Graph& g, int index) {
  // Queues the subgraph behind a node, if its index is a valid one. SetGraph is looping over
  // pending while this appends to it.
  const GraphNode& n = g.nodes[static_cast<size_t>(index)];
  if (n.subgraph >= 0 && n.subgraph < static_cast<int>(g.subgraphs.size()))
    g_gw.pending.push_back(&g.subgraphs[static_cast<size_t>(n.subgraph)]);
}

// Draws the outline and the shaded faces at once but only queues the label, so that arcs drawn
// later cannot cover the text. Depends on g_gw.dc and g_gw.current, which GwPaint sets up before
// starting the walk.
void GwDrawNode(const Graph& g, int index, bool rightFace, bool bottomFace) {
  const GraphFrame& f = *g_gw.current;
  HDC dc = g_gw.dc;
  const GraphNode& n = g.nodes[static_cast<size_t>(index)];
  const POINT c = GraphWin::NodeCentre(f, n);
  const int x0 = c.x - f.halfW, y0 = c.y - f.halfH, x1 = x0 + f.boxW, y1 = y0 + f.boxH;
  const POINT box[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  Polyline(dc, box, 5);
  if (!f.noLabels) {
    std::string text = n.labelKind == 6 ? n.alt : n.name;
    // The text is cut to what fits the box in the chosen font, and to 18 characters at most. A box
    // 100 pixels wide with an average character of 7 pixels gives 14.
    const size_t most = std::min<size_t>(18, static_cast<size_t>(std::max<int>(f.maxLabel, 0)));
    if (text.size() > most) text.resize(most);
    POINT at = c;
    // Must happen while the logical mapping is active, since the labels are written after GwPaint
    // has gone back to pixels.
    LPtoDP(dc, &at, 1);
    g_gw.pendingLabels.push_back({at, text, GraphWin::SlotColour(kGwLabelSlots[std::clamp(n.labelKind, 0, 6)])});
  }
  // The two shaded faces of the raised box (y points up: the bottom face lies below y0).
  const int sx = f.shadowX, sy = f.shadowY;
  if (rightFace) {
    const POINT face[4] = {{x1, y1}, {x1 + sx, y1 - sy}, {x1 + sx, y0 - sy}, {x1, y0}};
    Polygon(dc, face, 4);
  }
  if (bottomFace) {
    const POINT face[4] = {{x0, y0}, {x1, y0}, {x1 + sx, y0 - sy}, {x0 + sx, y0 - sy}};
    Polygon(dc, face, 4);
  }
}

void GwDrawArc(const Graph& g, const GraphArc& arc) {
  const GraphFrame& f = *g_gw.current;
  HDC dc = g_gw.dc;
  POINT p, q;
  if (arc.hasEnds) {
    // the ends the engine clipped to the boxes' edges (a placeholder's end at its point)
    GraphNode a, b;
    // The ends are in grid units like a node's position, so temporary nodes let NodeCentre apply
    // the same scaling.
    a.x = arc.x1, a.y = arc.y1, b.x = arc.x2, b.y = arc.y2;
    p = GraphWin::NodeCentre(f, a);
    q = GraphWin::NodeCentre(f, b);
  } else {
    // Arcs without clipped ends run from centre to centre; one that names a node outside the graph
    // is skipped.
    if (arc.from < 0 || arc.to < 0 || arc.from >= static_cast<int>(g.nodes.size()) ||
        arc.to >= static_cast<int>(g.nodes.size()))
      return;
    p = GraphWin::NodeCentre(f, g.nodes[static_cast<size_t>(arc.from)]);
    q = GraphWin::NodeCentre(f, g.nodes[static_cast<size_t>(arc.to)]);
  }
  MoveToEx(dc, p.x, p.y, nullptr);
  LineTo(dc, q.x, q.y);
  POINT barbs[2];
  if (!arc.pointed || !GraphWin::Arrowhead(p.x, p.y, q.x, q.y, f.shadowX, barbs)) return;
  // The barbs are offsets from the arc's far end q, so the triangle has its tip there.
  const POINT tri[3] = {q, {q.x + barbs[0].x, q.y + barbs[0].y}, {q.x + barbs[1].x, q.y + barbs[1].y}};
  Polygon(dc, tri, 3);
}

// Compares the logical point that GwClick stored with the front of the box, edges included. The
// shaded faces do not count as part of the node.
bool GwHitNode(const Graph& g, int index) {
  const GraphFrame& f = *g_gw.current;
  const POINT c = GraphWin::NodeCentre(f, g.nodes[static_cast<size_t>(index)]);
  return g_gw.click.x >= c.x - f.halfW && g_gw.click.x <= c.x - f.halfW + f.boxW && g_gw.click.y >= c.y - f.halfH &&
         g_gw.click.y <= c.y - f.halfH + f.boxH;
}

// ---- Painting ----

void GwApplyMapping(HDC dc, HWND window, const GraphFrame& f) {
  RECT client;
  GetClientRect(window, &client);
  // The mode comes first, because the extents set below have no effect under the default pixel
  // mapping.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, kGwSquare, kGwSquare, nullptr);
  // The negative vertical extent makes y point up. The viewport origin is the bottom of the
  // enlarged square, and the frame's origin, set last, decides which part of the square lands in
  // the window.
  SetViewportExtEx(dc, client.right * f.zoomX, -(client.bottom * f.zoomY + 12 - GwHeader()), nullptr);
  SetViewportOrgEx(dc, 0, client.bottom * f.zoomY, nullptr);
  SetWindowOrgEx(dc, f.originX, f.originY, nullptr);
}

void GwChooseFont(HDC labelDc, GraphFrame& f) {
  // The box in pixels: a boxW of 4096 with an extentX of 800 gives 4096 * 800 / 32767 = 100.
  const int w = f.boxW * f.extentX / kGwSquare, h = f.boxH * f.extentY / kGwSquare;
  const int slot = GraphWin::LabelSlot(w, h);
  g_gw.lastSlot = slot;
  f.noLabels = slot < 0;
  if (slot < 0) return;
  f.fontSlot = static_cast<int8_t>(slot);
  const ViewFontEntry* fonts = ViewPaint::FontTable();
  int average = 6;
  // Without a font for the slot, the one already selected in the device context stays and is
  // measured instead. Both ways keep the average at 1 or more, because it divides the width below.
  if (fonts && fonts[slot].font) {
    SelectObject(labelDc, fonts[slot].font);
    average = std::max<int>(fonts[slot].averageWidth, 1);
  } else {
    TEXTMETRICA tm{};
    GetTextMetricsA(labelDc, &tm);
    average = std::max<int>(tm.tmAveCharWidth, 1);
  }
  f.maxLabel = Gw16(w / average);
  SetBkMode(labelDc, TRANSPARENT);
}

// Paints in layers: background, edges, header, then boxes, arcs and finally labels, clipped to the
// drawing area. The frame's extents and font have to be settled before the nodes are walked, since
// GwDrawNode reads noLabels and maxLabel.
void GwPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  if (IsIconic(window)) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
    EndPaint(window, &ps);
    return;
  }
  FillRect(dc, &ps.rcPaint, GwBackground());
  GwPlaceScrollBars(window);
  const int header = GwHeader();
  const int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
  RECT raised{0, header + 12, client.right, client.bottom};
  DrawEdge(dc, &raised, EDGE_RAISED, BF_RECT);
  RECT sunken{5, header + 17, client.right - 5 - sw, client.bottom - 5 - sh};
  DrawEdge(dc, &sunken, EDGE_SUNKEN, BF_RECT);
  if (ps.rcPaint.top < header + 12) ViewPaint::PaintHeader(window, dc);
  const RECT clip = GwDrawingArea(window);
  // The clip, mapping, font and text settings made from here on are undone together by RestoreDC.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  g_gw.labels = 0;
  if (g_gw.current && g_gw.current->graph && !g_gw.cleared) {
    GraphFrame& f = *g_gw.current;
    GwUpdateExtents(f, window);
    GwChooseFont(dc, f);
    GwApplyMapping(dc, window, f);
    // The update rectangle in grid units, widened by a box.
    POINT corners[2] = {{ps.rcPaint.left, ps.rcPaint.top}, {ps.rcPaint.right, ps.rcPaint.bottom}};
    // Vertical order flips in this conversion because y points up, hence the min and max below.
    DPtoLP(dc, corners, 2);
    const Graph& g = *f.graph;
    // The inverse of NodeCentre: with cellW 1023, a logical x of 26613 gives (26613 - 16383) /
    // 1023 = 10. The range is then widened by a full box size, so a node whose centre lies outside
    // the update rectangle but whose box reaches into it is still drawn.
    auto grid = [](int v, int cell) { return (v - kGwHalf) / std::max(cell, 1); };
    const int gx0 = std::clamp(grid(std::min(corners[0].x, corners[1].x), f.cellW) - 2 * g.w, -32768, 32767);
    const int gx1 = std::clamp(grid(std::max(corners[0].x, corners[1].x), f.cellW) + 2 * g.w, -32768, 32767);
    const int gy0 = std::clamp(grid(std::min(corners[0].y, corners[1].y), f.cellH) - 2 * g.h, -32768, 32767);
    const int gy1 = std::clamp(grid(std::max(corners[0].y, corners[1].y), f.cellH) + 2 * g.h, -32768, 32767);
    g_gw.dc = dc;
    g_gw.pendingLabels.clear();
    HPEN nodePen = CreatePen(PS_SOLID, 1, GraphWin::SlotColour(19));
    HBRUSH nodeBrush = CreateSolidBrush(GraphWin::SlotColour(19));
    HGDIOBJ oldPen = SelectObject(dc, nodePen), oldBrush = SelectObject(dc, nodeBrush);
    GraphData::DrawNodes(g, gx0, gy0, gx1, gy1);
    HPEN arcPen = CreatePen(PS_SOLID, 1, GraphWin::SlotColour(18));
    HBRUSH arcBrush = CreateSolidBrush(GraphWin::SlotColour(18));
    SelectObject(dc, arcPen);
    SelectObject(dc, arcBrush);
    GraphData::DrawArcs(g);
    // The original pen and brush go back first, because GDI objects must not be deleted while
    // selected in a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(nodePen);
    DeleteObject(nodeBrush);
    DeleteObject(arcPen);
    DeleteObject(arcBrush);
    // The labels in device units, below the header.
    SetMapMode(dc, MM_TEXT);
    // Both origins return to zero so that the stored pixel positions apply unchanged.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    for (const GwState::Label& l : g_gw.pendingLabels) {
      SetTextColor(dc, l.colour);
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      // Shifts the baseline down so that the text is centred vertically on the node: an ascent of
      // 12 and a descent of 4 move it by 4 pixels.
      TextOutA(dc, l.at.x, l.at.y + (tm.tmAscent - tm.tmDescent) / 2, l.text.c_str(), static_cast<int>(l.text.size()));
      ++g_gw.labels;
    }
    g_gw.pendingLabels.clear();
    g_gw.dc = nullptr;
  }
  RestoreDC(dc, saved);
  EndPaint(window, &ps);
}

// ---- Commands ----

void GwInformation() {
  // Quietly does nothing if no node can be described, for example in a graph without nodes, where
  // current is 0 but out of range.
  if (!g_gw.current || !g_gw.current->graph) return;
  const Graph& g = *g_gw.current->graph;
  if (g_gw.current->current < 0 || g_gw.current->current >= static_cast<int>(g.nodes.size())) return;
  const GraphNode& n = g.nodes[static_cast<size_t>(g_gw.current->current)];
  auto cut = [](const std::string& s, size_t most) { return s.substr(0, std::min(s.size(), most)); };
  std::string second;
  switch (n.labelKind) {
    case 0:
      second = cut(n.type, 30) + " " + cut(n.value, 11);
      break;
    case 1:
    case 2:
    case 3:
      second = cut(n.value, 30);
      break;
    case 4:
      second = "Invalid Node";
      break;
    case 5:
      second = "Subgraph";
      break;
    default:
      second = cut(n.alt, 18);
      break;
  }
  UiDlg::ShowOutputDialog(WnClass::MainWindow(), cut(n.name, 32), second, !WnClass::Flags().cppEdition);
}

void GwMenuItem(UINT id, bool on) {
  if (HMENU menu = WnClass::KindMenu(GraphWin::kKind))
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Steps into the subgraph of the current node by finding the frame built for that graph's address.
// Frames keep their own node, zoom and position, so a subgraph visited before comes back as it was
// left, centred on its chosen node, or on the square while that is still node 0.
void GwSubgraph() {
  GraphFrame* f = g_gw.current;
  if (!f || !f->graph) return;
  const Graph& g = *f->graph;
  if (f->current < 0 || f->current >= static_cast<int>(g.nodes.size())) return;
  const int sub = g.nodes[static_cast<size_t>(f->current)].subgraph;
  if (sub < 0 || sub >= static_cast<int>(g.subgraphs.size())) return;
  const Graph* target = &g.subgraphs[static_cast<size_t>(sub)];
  for (GraphFrame& fr : g_gw.frames)
    if (fr.graph == target) {
      g_gw.current = &fr;
      if (fr.current != 0)
        GwCentre(fr.posX, fr.posY);
      else
        GwCentre(kGwHalf, kGwHalf);
      GwMenuItem(GraphWin::kParent, true);
      return;
    }
}

void GwParent() {
  if (g_gw.frames.empty()) return;
  // Goes straight to the root from any depth, because frames hold no link to the one they were
  // entered from.
  g_gw.current = &g_gw.frames.front();
  GwCentre(g_gw.current->posX, g_gw.current->posY);
  GwMenuItem(GraphWin::kSubgraph, true);
  GwMenuItem(GraphWin::kParent, false);
}

// The frames go before DropGraph because they point into the graph. The invalidated area is
// painted later, when cleared is already true, so it shows only the background.
void GwClearGraph() {
  GwFreeFrames();
  g_gw.root = nullptr;
  GwInvalidate();
  GraphData::DropGraph();
  GwRecentre();
  g_gw.cleared = true;
}

// The guard to pass before dereferencing g_gw.current in commands and mouse handling.
bool GwShown() { return g_gw.root && !g_gw.cleared && g_gw.current; }

void GwScroll(bool horizontal, int code, int thumb) {
  if (!GwShown()) return;
  const GraphFrame& f = *g_gw.current;
  const int zoom = horizontal ? f.zoomX : f.zoomY;
  // Steps shrink with the zoom to stay in proportion to the visible part. Positions count double
  // in logical units, so a line moves a fifth of the view and a page half of it: at zoom 2 about
  // 16383 units are visible, and a page of 4095 moves 8190.
  const int line = kGwSquare / (zoom * 10), page = kGwSquare / (zoom * 4);
  int& pos = horizontal ? g_gw.hPos : g_gw.vPos;
  int next = pos;
  bool tracking = false;
  switch (code) {
    case SB_LINEUP:
      next -= line;
      break;
    case SB_LINEDOWN:
      next += line;
      break;
    case SB_PAGEUP:
      next -= page;
      break;
    case SB_PAGEDOWN:
      next += page;
      break;
    case SB_THUMBTRACK:
      tracking = true;
      next = thumb;
      break;
    case SB_THUMBPOSITION:
      next = thumb;
      break;
    default:
      return;
  }
  pos = std::clamp(next, 1, kGwHalf);
  // While the thumb is being dragged the box is left alone; the view follows all the same.
  if (!tracking) GwSetScrollBoxes();
  // Undoes the halving and the flip of GwAfterZoom: vPos 1, the top, gives a logical y of 32764.
  // The node's stored position is not touched.
  GwCentre(2 * g_gw.hPos, 2 * (kGwHalf - g_gw.vPos));
}

// A click: the node under the point becomes current.
void GwClick(HWND hwnd, LPARAM lp) {
  GraphFrame& f = *g_gw.current;
  HDC dc = GetDC(hwnd);
  // The mapping has to be the one used for painting, or the click would convert to a different
  // point than the one seen.
  GwUpdateExtents(f, hwnd);
  GwApplyMapping(dc, hwnd, f);
  // The casts through short keep negative coordinates negative.
  POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  DPtoLP(dc, &p, 1);
  ReleaseDC(hwnd, dc);
  // Stored before the walk, because GwHitNode reads the point from g_gw.
  g_gw.click = p;
  const int hit = GraphData::HitNode(*f.graph);
  // Remembered for the double click that may follow, which zooms only if its first click hit a
  // node. A miss leaves the current node as it is.
  g_gw.hit = hit >= 0;
  if (hit >= 0) {
    f.current = hit;
    const POINT c = GraphWin::NodeCentre(f, f.graph->nodes[static_cast<size_t>(hit)]);
    f.posX = Gw16(c.x);
    f.posY = Gw16(c.y);
  }
}

}  // namespace

// ---- Tables ----

GraphFrame GraphWin::BuildFrame(const Graph& g) {
  // Scales the grid so that the farthest node still fits with its box and shading. With a largest
  // |x| of 10 and a g.w of 3, cellW is 16383 / 16 = 1023, boxW 6138 and shadowX 511; the rightmost
  // centre is then 26613 and its shaded edge 30193, within 32767. The max with 1 prevents a
  // division by zero.
  GraphFrame f;
  f.graph = &g;
  const int a = std::max(GwAbs(g.minX), GwAbs(g.maxX)), c = std::max(GwAbs(g.minY), GwAbs(g.maxY));
  f.cellW = Gw16(kGwHalf / std::max(a + 2 * g.w, 1));
  f.cellH = Gw16(kGwHalf / std::max(c + 2 * g.h, 1));
  f.zoomX = f.zoomY = 1;
  f.zoomStepX = f.zoomStepY = 2;
  f.originX = f.originY = 0;
  f.boxW = Gw16(2 * g.w * f.cellW);
  f.boxH = Gw16(2 * g.h * f.cellH);
  f.halfW = Gw16(g.w * f.cellW);
  f.halfH = Gw16(g.h * f.cellH);
  f.shadowX = Gw16(f.boxW / 12);
  f.shadowY = Gw16(f.boxH / 10);
  f.current = 0;
  if (!g.nodes.empty()) {
    f.posX = Gw16(g.nodes[0].x * f.cellW + kGwHalf);
    f.posY = Gw16(g.nodes[0].y * f.cellH + kGwHalf);
  }
  return f;
}

void GraphWin::ZoomIn(GraphFrame& f) {
  // Testing before doubling lets 16 grow to 32, where it stops. Each axis is checked separately.
  if (f.zoomX < kMaxZoom) f.zoomX = Gw16(f.zoomX * f.zoomStepX);
  if (f.zoomY < kMaxZoom) f.zoomY = Gw16(f.zoomY * f.zoomStepY);
}
void GraphWin::ZoomOut(GraphFrame& f) {
  if (f.zoomX >= 2) f.zoomX = Gw16(f.zoomX / f.zoomStepX);
  if (f.zoomY >= 2) f.zoomY = Gw16(f.zoomY / f.zoomStepY);
}
void GraphWin::ZoomReset(GraphFrame& f) {
  f.zoomX = f.zoomY = 1;
  f.posX = f.posY = kGwHalf;
}

// Puts the point in the middle of the visible part, which is the square divided by the zoom. In 16
// bits, adding 0x8001 equals subtracting 0x7FFF, because the vertical origin belongs to the bottom
// of the enlarged square. For y 16383 at zoom 2 the sum is 16383 + 8191 + 32769 = 57343, stored as
// -8193.
void GraphWin::CentreOn(GraphFrame& f, int x, int y) {
  f.originX = Gw16(x - kGwSquare / std::max<int>(f.zoomX, 1) / 2);
  f.originY = Gw16(y + kGwSquare / std::max<int>(f.zoomY, 1) / 2 + 0x8001);
}

int GraphWin::LabelSlot(int w, int h) {
  // The largest sizes are tested first and both dimensions must pass: 130 by 30 fails slot 4 on
  // its height and gets slot 3, while 100 by 30 gets slot 2.
  if (w <= 40 || h <= 12) return -1;
  if (w > 120 && h > 32) return 4;
  if (w > 100 && h > 28) return 3;
  if (w > 80 && h > 20) return 2;
  if (w > 80 && h > 16) return 1;
  return 0;
}

// The bounds are tangents in percent at every ten degrees from 10 to 80; a value on a bound goes
// to the next bucket, so 18 gives 2, and 567 or more gives 9.
int GraphWin::Bucket(int t) {
  const int bounds[] = {18, 36, 58, 84, 119, 173, 275, 567};
  for (int k = 0; k < 8; ++k)
    if (t < bounds[k]) return k + 1;
  return 9;
}

bool GraphWin::Arrowhead(int a, int b, int c, int d, int shadowX, POINT barbs[2]) {
  const int dx = GwAbs(a - c), dy = GwAbs(b - d);
  // Arcs that span less than four shadow widths in both directions get no head, as it would be as
  // long as the arc.
  if (dx / 4 < shadowX && dy / 4 < shadowX) return false;
  const int length = 4 * shadowX;
  // The signs point from the head back towards the arc's start, so the table needs only one
  // quadrant.
  const int m = (a - c < 0 ? -1 : 1) * length, n = (b - d < 0 ? -1 : 1) * length;
  if (b == d) {
    barbs[0] = {m * 97 / 100, n * 26 / 100};
    barbs[1] = {m * 97 / 100, -n * 26 / 100};
  } else if (a == c || dy / dx > 18) {
    barbs[0] = {m * 26 / 100, n * 97 / 100};
    barbs[1] = {-m * 26 / 100, n * 97 / 100};
  } else {
    // For an arc from (0, 0) to (5000, 5000) with shadowX 500, m and n are -2000 and the slope 100
    // falls in bucket 5, giving barbs (-1740, -1000) and (-1000, -1740).
    const int k = Bucket(dy * 100 / dx);
    barbs[0] = {m * kGwCos[k] / 100, n * kGwSin[k] / 100};
    barbs[1] = {m * kGwCos[k + 3] / 100, n * kGwSin[k + 3] / 100};
  }
  return true;
}

POINT GraphWin::NodeCentre(const GraphFrame& f, const GraphNode& n) {
  return POINT{n.x * f.cellW + kGwHalf, n.y * f.cellH + kGwHalf};
}

COLORREF GraphWin::SlotColour(int slot) { return slot >= 17 && slot <= 25 ? g_gwColours[slot - 17] : RGB(0, 0, 0); }
void GraphWin::SetSlotColour(int slot, COLORREF colour) {
  if (slot >= 17 && slot <= 25) g_gwColours[slot - 17] = colour;
}

COLORREF GraphWin::WindowColour() { return g_gwOwnWindowColour ? g_gwWindowColour : Colors::Get(5); }
void GraphWin::SetWindowColour(COLORREF colour) {
  g_gwOwnWindowColour = true;
  g_gwWindowColour = colour;
  // The old brush is dropped here and GwBackground makes one in the new colour when next asked.
  // Nothing is repainted by this call.
  if (g_gwWindowBrush) DeleteObject(g_gwWindowBrush);
  g_gwWindowBrush = nullptr;
}
HWND GraphWin::Window() { return g_gw.window; }

// ---- The window ----

void GraphWin::Init() {
  GwFreeFrames();
  g_gw.root = nullptr;
  g_gw.cleared = true;
  g_gw.hasSubgraphs = false;
  GraphData::Procs p;
  p.drawNode = GwDrawNode;
  p.drawArc = GwDrawArc;
  p.hitNode = GwHitNode;
  p.collectSubgraph = GwCollect;
  GraphData::Install(p);
}

HWND GraphWin::Create(ViewPlacement* placement) {
  HWND hwnd = WnClass::CreateViewWindow(kKind, "Graphic", "Graphic Data", placement, KindProc);
  if (!hwnd) return nullptr;
  // Set before the calls below, since GwSetScrollBoxes finds the scroll bars through it.
  g_gw.window = hwnd;
  EnableCommands(false);
  // EnableCommands(false) has just greyed this entry of the data view's menu, so it is switched on
  // again afterwards.
  if (HMENU data = WnClass::KindMenu(kKindData)) EnableMenuItem(data, 12351, MF_BYCOMMAND | MF_ENABLED);
  g_gw.hPos = g_gw.vPos = kGwHalf / 2;
  GwSetScrollBoxes();
  GwPlaceScrollBars(hwnd);
  return hwnd;
}

bool GraphWin::IsOwnCommand(UINT id) { return id >= 17500 && id <= 17901; }

// Replaces all frames by those of the new graph, which must outlive them, or by none when it is
// null. The old drawing is wiped directly, without waiting for a paint.
void GraphWin::SetGraph(HWND window, const Graph* graph) {
  if (window) {
    HDC dc = GetDC(window);
    RECT area = GwDrawingArea(window);
    FillRect(dc, &area, GwBackground());
    ReleaseDC(window, dc);
  }
  GwFreeFrames();
  g_gw.root = graph;
  if (graph) {
    g_gw.frames.push_back(BuildFrame(*graph));
    g_gw.current = &g_gw.frames.back();
    GraphData::CollectSubgraphs(*graph);
    // Each pending subgraph gets its frame; its own subgraphs join the list.
    for (size_t i = 0; i < g_gw.pending.size(); ++i) {
      const Graph* sub = g_gw.pending[i];
      g_gw.frames.push_back(BuildFrame(*sub));
      g_gw.current = &g_gw.frames.back();
      GraphData::CollectSubgraphs(*sub);
    }
    g_gw.hasSubgraphs = !g_gw.pending.empty();
    g_gw.pending.clear();
    g_gw.current = &g_gw.frames.front();
  }
  // Handled before SendMessageA returns, so the commands and the cleared flag are up to date when
  // the caller continues.
  if (window) SendMessageA(window, kMsgGraphReady, 0, 0);
}

void GraphWin::EnableCommands(bool on) {
  if (HMENU data = WnClass::KindMenu(kKindData)) EnableMenuItem(data, 12351, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  HMENU menu = WnClass::KindMenu(kKind);
  if (!menu) return;
  auto set = [menu](UINT id, bool enable) { EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)); };
  for (UINT id : {kShowPopup, kZoomPopup, kInformation, kClear, kZoomIn, kZoomOut, kZoomReset}) set(id, on);
  const bool atRoot = g_gw.current && g_gw.current == GwRootFrame();
  // When switching on at the root, Subgraph without any subgraphs and Parent are skipped, not
  // greyed: they keep the state an earlier call left.
  if (!(on && atRoot && !g_gw.hasSubgraphs)) set(kSubgraph, on);
  if (!(on && atRoot)) set(kParent, on);
}

GraphFrame* GraphWin::Current() { return g_gw.current; }
GraphFrame* GraphWin::Root() { return g_gw.frames.empty() ? nullptr : &g_gw.frames.front(); }
bool GraphWin::Cleared() { return g_gw.cleared; }
bool GraphWin::HasSubgraphs() { return g_gw.hasSubgraphs; }
bool GraphWin::LastClickHit() { return g_gw.hit; }
int GraphWin::LastFontSlot() { return g_gw.lastSlot; }
int GraphWin::LabelsDrawn() { return g_gw.labels; }

LRESULT CALLBACK GraphWin::KindProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const ViewFlags& flags = WnClass::Flags();
  switch (msg) {
    case WM_PAINT:
      GwPaint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, because GwPaint fills it itself; this avoids a flash
      // between the two.
      return 1;
    case kMsgGraphReady:
      GwInvalidate();
      EnableCommands(true);
      g_gw.cleared = g_gw.root == nullptr;
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      GwRecentre();
      return 0;
    case kMsgGraphBusy:
      GwInvalidate();
      EnableCommands(false);
      g_gw.cleared = true;
      SetCursor(LoadCursorA(nullptr, IDC_WAIT));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (msg == WM_LBUTTONDOWN && flags.helpMode &&
          static_cast<short>(HIWORD(lp)) >= ViewPaint::kTitleHeight) {
        WnClass::ShowHelp(kHelpContext);
        return 0;
      }
      if (!GwShown()) break;
      if (static_cast<short>(HIWORD(lp)) < GwHeader() + 12) break;  // the strips' own clicks
      GwClick(hwnd, lp);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!GwShown() || static_cast<short>(HIWORD(lp)) < GwHeader() + 12) break;
      if (g_gw.hit) {
        ZoomIn(*g_gw.current);
        GwAfterZoom();
      }
      return 0;
    case WM_RBUTTONDBLCLK:
      if (!GwShown()) break;
      if (g_gw.hit) {
        ZoomOut(*g_gw.current);
        GwAfterZoom();
      }
      return 0;
    case WM_MBUTTONDBLCLK:
      if (!GwShown()) break;
      GwInformation();
      return 0;
    case WM_KEYDOWN: {
      if (!GwShown() || flags.helpMode) break;
      const UINT key = static_cast<UINT>(wp);
      const struct {
        UINT key;
        bool horizontal;
        int code;
      } keys[] = {{VK_LEFT, true, SB_LINEUP},  {VK_RIGHT, true, SB_LINEDOWN}, {VK_UP, false, SB_LINEUP},
                  {VK_DOWN, false, SB_LINEDOWN}, {VK_PRIOR, false, SB_PAGEUP}, {VK_NEXT, false, SB_PAGEDOWN}};
      for (const auto& k : keys)
        if (k.key == key) {
          GwScroll(k.horizontal, k.code, 0);
          return 0;
        }
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      GwScroll(msg == WM_HSCROLL, LOWORD(wp), static_cast<short>(HIWORD(wp)));
      return 0;
    case WM_SIZE:
      if (!flags.running) GwPlaceScrollBars(hwnd);
      break;
    case WM_COMMAND: {
      const UINT id = LOWORD(wp);
      if (flags.helpMode) break;
      // Comes before the shown test, so a graph that is held but marked cleared can still be
      // dropped.
      if (id == kClear && g_gw.root) {
        GwClearGraph();
        return 0;
      }
      if (!GwShown()) {
        // The view's own commands are swallowed while nothing is shown; others go on to the common
        // window procedure.
        if (IsOwnCommand(id)) return 0;
        break;
      }
      switch (id) {
        case kInformation:
          GwInformation();
          return 0;
        case kSubgraph:
          GwSubgraph();
          return 0;
        case kParent:
          GwParent();
          return 0;
        case kZoomIn:
          ZoomIn(*g_gw.current);
          GwAfterZoom();
          return 0;
        case kZoomOut:
          ZoomOut(*g_gw.current);
          GwAfterZoom();
          return 0;
        case kZoomReset:
          ZoomReset(*g_gw.current);
          GwAfterZoom();
          return 0;
        default:
          break;
      }
      break;
    }
    case WM_NCDESTROY:
      // Only the handle is forgotten; the frames stay until a graph is set or cleared, or Init
      // runs again.
      if (hwnd == g_gw.window) g_gw.window = nullptr;
      break;
    default:
      break;
  }
  return WnClass::WndProc(hwnd, msg, wp, lp);
}

}  // namespace atrium
