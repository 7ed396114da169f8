// Inkpot, the class library's sample in-process server: a drawing of lines made with the mouse,
// embedded in a container and edited in place there, with an Edit menu, a tool bar and
// accelerators of its own. The container loads the DLL and calls InkpotRegister, which registers
// the drawing's class object (as the editor plug-ins do); the container then creates drawings by
// class identifier and reaches them only through their interfaces.
#include <appfw/archive.h>
#include <appfw/bars.h>
#include <appfw/doctemplate.h>
#include <appfw/gdi.h>
#include <appfw/modulestate.h>
#include <appfw/oledoc.h>
#include <appfw/view.h>

#include <vector>

#include "inkpot.h"
#include "inkpot_res.h"

namespace {

// Strokes are kept in the view's pixels; the item's extent is the drawing area in HIMETRIC.
constexpr int kAreaWidth = 160;
constexpr int kAreaHeight = 100;
constexpr int kHimetricPerPixel100 = 2646;  // 26.46 HIMETRIC per pixel at 96 pixels an inch

class CInkDoc : public COleServerDoc {
  DECLARE_DYNCREATE(CInkDoc)

 public:
  std::vector<std::vector<CPoint>> m_strokes;
  int m_nPenWidth = 1;

  COleServerItem* OnGetEmbeddedItem() override;

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << (DWORD)m_nPenWidth << (DWORD)m_strokes.size();
      for (const auto& stroke : m_strokes) {
        ar << (DWORD)stroke.size();
        for (const CPoint& p : stroke) ar << p;
      }
      return;
    }
    DWORD width = 0, count = 0;
    ar >> width >> count;
    if (width == 0 || width > 16 || count > 100000) AfxThrowArchiveException(CArchiveException::generic);
    m_nPenWidth = (int)width;
    m_strokes.assign(count, {});
    for (auto& stroke : m_strokes) {
      DWORD n = 0;
      ar >> n;
      if (n > 100000) AfxThrowArchiveException(CArchiveException::generic);
      stroke.resize(n);
      for (CPoint& p : stroke) ar >> p;
    }
  }

  void DeleteContents() override {
    m_strokes.clear();
    m_nPenWidth = 1;
    COleServerDoc::DeleteContents();
  }

  void Changed() {
    UpdateAllViews(nullptr);
    NotifyChanged();
  }

  // Draws the strokes in pixels, scaled by `scale100` hundredths.
  void DrawStrokes(CDC* pDC, int scale100) const {
    CPen pen(PS_SOLID, m_nPenWidth * scale100 / 100, RGB(0, 0, 160));
    CPen* old = pDC->SelectObject(&pen);
    for (const auto& stroke : m_strokes) {
      if (stroke.empty()) continue;
      pDC->MoveTo(stroke[0].x * scale100 / 100, stroke[0].y * scale100 / 100);
      for (size_t i = 1; i < stroke.size(); ++i) pDC->LineTo(stroke[i].x * scale100 / 100, stroke[i].y * scale100 / 100);
    }
    pDC->SelectObject(old);
  }

 protected:
  afx_msg void OnClear() {
    m_strokes.clear();
    Changed();
  }
  afx_msg void OnThicker() {
    m_nPenWidth = m_nPenWidth >= 8 ? 1 : m_nPenWidth + 1;
    Changed();
  }
  afx_msg void OnUpdateClear(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_strokes.empty()); }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CInkDoc, COleServerDoc)

BEGIN_MESSAGE_MAP(CInkDoc, COleServerDoc)
  ON_COMMAND(ID_INK_CLEAR, OnClear)
  ON_COMMAND(ID_INK_THICKER, OnThicker)
  ON_UPDATE_COMMAND_UI(ID_INK_CLEAR, OnUpdateClear)
END_MESSAGE_MAP()

class CInkItem : public COleServerItem {
 public:
  explicit CInkItem(CInkDoc* doc) : COleServerItem(doc, TRUE) {
    m_sizeExtent = CSize(kAreaWidth * kHimetricPerPixel100 / 100, kAreaHeight * kHimetricPerPixel100 / 100);
  }
  BOOL OnDraw(CDC* pDC, CSize&) override {
    static_cast<CInkDoc*>(m_pDocument)->DrawStrokes(pDC, kHimetricPerPixel100);
    return TRUE;
  }
};

COleServerItem* CInkDoc::OnGetEmbeddedItem() { return new CInkItem(this); }

// The view: a white area where the left button draws a stroke.
class CInkView : public CView {
  DECLARE_DYNCREATE(CInkView)

 public:
  CInkDoc* GetDocument() const { return static_cast<CInkDoc*>(m_pDocument); }
  void OnDraw(CDC* pDC) override { GetDocument()->DrawStrokes(pDC, 100); }

 protected:
  BOOL m_bDrawing = FALSE;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    CRect r;
    GetClientRect(&r);
    pDC->FillSolidRect(&r, RGB(255, 255, 255));
    return TRUE;
  }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    SetCapture();
    m_bDrawing = TRUE;
    GetDocument()->m_strokes.push_back({point});
  }
  afx_msg void OnMouseMove(UINT, CPoint point) {
    if (!m_bDrawing) return;
    GetDocument()->m_strokes.back().push_back(point);
    Invalidate();
  }
  afx_msg void OnLButtonUp(UINT, CPoint point) {
    if (!m_bDrawing) return;
    m_bDrawing = FALSE;
    ReleaseCapture();
    GetDocument()->m_strokes.back().push_back(point);
    GetDocument()->Changed();
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CInkView, CView)

BEGIN_MESSAGE_MAP(CInkView, CView)
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// The in-place frame and its tool bar.
const UINT kInkButtons[] = {ID_INK_CLEAR, ID_INK_THICKER};

class CInkInPlaceFrame : public COleIPFrameWnd {
  DECLARE_DYNCREATE(CInkInPlaceFrame)

 public:
  CToolBar m_wndToolBar;
  BOOL OnCreateControlBars(CWnd* pWndFrame, CWnd*) override {
    if (!m_wndToolBar.Create(pWndFrame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_wndToolBar.LoadBitmap(IDR_INK_INPLACE) || !m_wndToolBar.SetButtons(kInkButtons, 2))
      return FALSE;
    m_wndToolBar.SetOwner(this);
    m_bars.push_back(&m_wndToolBar);
    return TRUE;
  }
};

IMPLEMENT_DYNCREATE(CInkInPlaceFrame, COleIPFrameWnd)

struct InkpotModule {
  CMultiDocTemplate* tmpl = nullptr;
  COleTemplateServer server;
};
InkpotModule* g_inkpot = nullptr;

}  // namespace

extern "C" PFAPI BOOL InkpotRegister() {
  if (g_inkpot) return TRUE;
  // The DLL's own copy of the library finds its resources in the DLL.
  AfxWinInit(pf::ThisModule(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
  g_inkpot = new InkpotModule;
  g_inkpot->tmpl = new CMultiDocTemplate(IDR_INKTYPE, RUNTIME_CLASS(CInkDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CInkView));
  g_inkpot->tmpl->SetServerInfo(IDR_INKTYPE, IDR_INK_INPLACE, RUNTIME_CLASS(CInkInPlaceFrame));
  g_inkpot->server.ConnectTemplate(CLSID_InkpotDrawing, g_inkpot->tmpl, FALSE);
  if (!g_inkpot->server.Register()) {
    delete g_inkpot->tmpl;
    delete g_inkpot;
    g_inkpot = nullptr;
    return FALSE;
  }
  return TRUE;
}

extern "C" PFAPI void InkpotRevoke() {
  if (!g_inkpot) return;
  g_inkpot->server.Revoke();
  delete g_inkpot->tmpl;
  delete g_inkpot;
  g_inkpot = nullptr;
}

extern "C" PFAPI HRESULT InkpotCanUnloadNow() { return AfxOleCanExitApp() ? S_OK : S_FALSE; }
