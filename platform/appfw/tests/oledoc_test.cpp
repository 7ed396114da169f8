// OLE documents: the in-place protocol of a server document as a recording container sees it
// (one activate-edit-deactivate round, with the border granted and refused), and a container
// document with its item against the same server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appfw/app.h"
#include "appfw/archive.h"
#include "appfw/bars.h"
#include "appfw/doctemplate.h"
#include "appfw/gdi.h"
#include "appfw/oledoc.h"
#include "appfw/view.h"
#include "pfi/uidriver.h"
#include "pfi/window.h"
#include "pftest.h"

namespace {

// Runs an OLE server and its containers in one process, so the tests can look at the C++ objects
// behind the COM interfaces. The ink classes form the server, registered under this class
// identifier by a COleTemplateServer. One fixture drives it through raw COM calls with a
// hand-written site and frame, which append their callbacks to a shared log that is compared with
// expected lists. The other fixture uses the library's own container document, item and view. Both
// initialize OLE and register the server before any object is made, and revoke it before deleting
// the templates.
const CLSID kInkClass = {0x5e1a0001, 0x3333, 0x4444, {0x85, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x01}};
constexpr UINT kIdClear = 5010;
constexpr UINT kIdThicker = 5011;
constexpr UINT kIdCancel = 2;

// ---- The server: lines in a document, its view, item and in-place frame ----

bool g_oleTestFailSave = false;  // the drawing's save fails as a full disk would

class COleTestInkDoc : public COleServerDoc {
  DECLARE_DYNCREATE(COleTestInkDoc)
public:
  // m_clears and m_thickness work as counters: a test sends a command or key and reads them to see
  // whether it reached this document, and how often.
  int m_clears = 0;
  int m_thickness = 1;
  std::vector<CPoint> m_points;
  COleServerItem* OnGetEmbeddedItem() override;
  // The layout is thickness, number of points, then the points, and both branches must keep that
  // order. A drawing without points takes two DWORDs, 4 + 4 = 8 bytes, which is the stream size
  // the saved-file listing expects later.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      // Thrown before anything goes into the archive, so the save of an embedded drawing breaks
      // off inside the server while the container is saving.
      if (g_oleTestFailSave) AfxThrowFileException(CFileException::diskFull);
      ar << (DWORD)m_thickness << (DWORD)m_points.size();
      for (const CPoint& p : m_points) ar << p;
    } else {
      DWORD thick = 0, n = 0;
      ar >> thick >> n;
      m_thickness = (int)thick;
      // Sized first, because the loop below reads one point for each existing element.
      m_points.resize(n);
      for (CPoint& p : m_points) ar >> p;
    }
  }
  afx_msg void OnClear() {
    ++m_clears;
    m_points.clear();
    NotifyChanged();
  }
  afx_msg void OnThicker() {
    ++m_thickness;
    // Tells the container about the edit. The container test relies on it: after the "t" key it
    // expects its own document to be modified.
    NotifyChanged();
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(COleTestInkDoc, COleServerDoc)
BEGIN_MESSAGE_MAP(COleTestInkDoc, COleServerDoc)
  ON_COMMAND(kIdClear, OnClear)
  ON_COMMAND(kIdThicker, OnThicker)
END_MESSAGE_MAP()

class COleTestInkItem : public COleServerItem {
public:
  explicit COleTestInkItem(COleTestInkDoc* doc) : COleServerItem(doc, TRUE) {}
  // Fills the size it is given and leaves rSize as it was. The extent is not set here either, so
  // it comes from the base class: the tests expect 3000 by 3000 in OLE's unit of 0.01 mm, which is
  // 30 mm each way.
  BOOL OnDraw(CDC* pDC, CSize& rSize) override {
    pDC->Rectangle(0, 0, rSize.cx, rSize.cy);
    return TRUE;
  }
};
// Defined outside the class because COleTestInkItem has to be complete before one can be created.
COleServerItem* COleTestInkDoc::OnGetEmbeddedItem() { return new COleTestInkItem(this); }

class COleTestInkView : public CView {
  DECLARE_DYNCREATE(COleTestInkView)
public:
  // Paints nothing: the tests use this view for its window, its parent and the keyboard focus.
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(COleTestInkView, CView)

class COleTestInkIPFrame : public COleIPFrameWnd {
  DECLARE_DYNCREATE(COleTestInkIPFrame)
public:
  // A member of the in-place frame even when its window is a child of the container's frame, so
  // the tests reach the bar through this object wherever it is shown.
  CToolBar m_toolBar;
  // pWndFrame becomes the parent of the bar, and may be a window of the container. The return
  // value tells the caller whether there are bars to place.
  BOOL OnCreateControlBars(CWnd* pWndFrame, CWnd*) override {
    static const UINT ids[] = {kIdClear, kIdThicker};
    if (!m_toolBar.Create(pWndFrame)) return FALSE;
    m_toolBar.SetButtons(ids, 2);
    // The parent may belong to the container, so the owner is set separately to keep the bar tied
    // to the server's in-place frame.
    m_toolBar.SetOwner(this);
    m_bars.push_back(&m_toolBar);
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(COleTestInkIPFrame, COleIPFrameWnd)

// ---- A recording container: its site, its frame and its windows ----

std::vector<std::string> g_oleTestCalls;
// The site, the frame and the tests themselves all append to the same list, so it shows the order
// of calls across interfaces. Lines starting with "--" or "verb" come from the tests and mark
// which step caused the calls after them.
void OleTestLog(const std::string& s) { g_oleTestCalls.push_back(s); }
// Border widths use the same structure as a rectangle, so this prints both. A bar 30 high at the
// top gives "0,30,0,0", and a null pointer gives "null".
std::string OleTestRect(LPCRECT r) {
  if (!r) return "null";
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
         std::to_string(r->bottom);
}

// Plays the container's frame window. It logs the calls that matter for the protocol, answers
// border requests according to refuse, and keeps the active object so that a test can send keys to
// it as a container's message loop would.
struct RecordingFrame : IOleInPlaceFrame {
  HWND frame = nullptr;
  HMENU file = nullptr, window = nullptr, own = nullptr;
  bool refuse = false;
  bool cancelled = false;
  IOleInPlaceActiveObject* active = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IOleWindow, &IID_IOleInPlaceUIWindow, &IID_IOleInPlaceFrame});
  }
  // Fixed answers instead of a count: the fixture holds this object as a member, so no Release may
  // end it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* h) override {
    *h = frame;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT r) override {
    OleTestLog("frame.GetBorder");
    ::GetClientRect(frame, r);
    return S_OK;
  }
  // The request is logged before it is answered, with " refused" added, so the expected list of
  // the refusing round differs in the text of this line as well as in the calls that follow it.
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS w) override {
    OleTestLog("frame.RequestBorderSpace " + OleTestRect(w) + (refuse ? " refused" : ""));
    return refuse ? INPLACE_E_NOTOOLSPACE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS w) override {
    OleTestLog("frame.SetBorderSpace " + OleTestRect(w));
    // A null pointer means that the object wants no border space, which even a refusing frame
    // accepts. Only a real request is turned down.
    return refuse && w ? INPLACE_E_NOTOOLSPACE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* obj, LPCOLESTR) override {
    OleTestLog(std::string("frame.SetActiveObject ") + (obj ? "object" : "null"));
    // The new object is referenced before the old one is released, so setting the same object
    // again cannot drop its last reference. A null object just clears the field.
    if (obj) obj->AddRef();
    if (active) active->Release();
    active = obj;
    return S_OK;
  }
  // Adds the container's own popups to the empty shared menu. The widths count popups in six
  // groups, and the container fills the first, third and fifth. With {1, 0, 1, 0, 0, 0}, File is
  // the first group and Window the third, so the server's Edit group lands between them and the
  // bar reads File, Edit, Window.
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override {
    OleTestLog("frame.InsertMenus");
    ::AppendMenuA(shared, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ::AppendMenuA(shared, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
    *widths = OLEMENUGROUPWIDTHS{{1, 0, 1, 0, 0, 0}};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU shared, HOLEMENU ole, HWND object) override {
    OleTestLog(std::string("frame.SetMenu ") + (shared ? "shared" : "null"));
    ::SetMenu(frame, shared ? shared : own);
    // The descriptor makes OLE route commands from the object's popups to the object's window, and
    // a null one ends that routing. It is given the active object, so SetActiveObject has to come
    // before SetMenu, as the expected call list demands. On the way out both are null.
    return OleSetMenuDescriptor(ole, frame, object, this, active);
  }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU shared) override {
    OleTestLog("frame.RemoveMenus");
    // Counts down because removing an entry shifts those after it. For File, Edit, Window it
    // removes position 2, keeps 1, then removes 0.
    for (int i = ::GetMenuItemCount(shared) - 1; i >= 0; --i) {
      HMENU sub = ::GetSubMenu(shared, i);
      // Popups are recognized by handle, and RemoveMenu detaches them without destroying them.
      // They stay usable for the next activation, and the fixture destroys them at the end.
      if (sub == file || sub == window) ::RemoveMenu(shared, (UINT)i, MF_BYPOSITION);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // Reached for keys that the server does not take itself but finds in the container's table. It
  // accepts any command id, and only the Esc command sets the flag that Round checks before it
  // ends the session.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD id) override {
    OleTestLog("frame.TranslateAccelerator " + std::to_string(id));
    if (id == kIdCancel) cancelled = true;
    return S_OK;
  }
};

// Plays the container's side of one embedded object: client site and in-place site in a single
// object. It is owned by the fixture, so its reference counts are fixed like those of the frame.
struct RecordingSite : IOleClientSite, IOleInPlaceSite {
  HWND view = nullptr;
  RecordingFrame* frame = nullptr;
  HACCEL accel = nullptr;
  // The object's rectangle in view coordinates: 110 - 10 = 100 wide and 90 - 10 = 80 high, the
  // size Round expects of the in-place frame.
  RECT pos{10, 10, 110, 90};
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // Both bases bring their own IUnknown, so a cast has to pick one. IUnknown is answered through
    // the client site each time, because COM requires one identity pointer per object.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IOleClientSite))
      return pf::com::Give(static_cast<IOleClientSite*>(this), ppv);
    if (IsEqualGUID(riid, IID_IOleInPlaceSite) || IsEqualGUID(riid, IID_IOleWindow))
      return pf::com::Give(static_cast<IOleInPlaceSite*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SaveObject() override {
    OleTestLog("site.SaveObject");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override {
    OleTestLog(show ? "site.OnShowWindow TRUE" : "site.OnShowWindow FALSE");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* h) override {
    OleTestLog("site.GetWindow");
    *h = view;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
  // Makes CanInPlaceActivate answer S_FALSE, a success code that means no. The server is then
  // expected to open the document in its own window.
  bool noInPlace = false;
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
    OleTestLog("site.CanInPlaceActivate");
    return noInPlace ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    OleTestLog("site.OnInPlaceActivate");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override {
    OleTestLog("site.OnUIActivate");
    return S_OK;
  }
  // Gives the server what it needs to place itself: the frame, the object's rectangle, the visible
  // part of the view and the container's accelerators. A null document window means that the frame
  // is also the document window, so there is one border to negotiate.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** doc, LPRECT p, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override {
    OleTestLog("site.GetWindowContext");
    *f = frame;
    *doc = nullptr;
    *p = pos;
    ::GetClientRect(view, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = frame->frame;
    info->haccel = accel;
    // Must match the number of entries in the accelerator table built in SetUp.
    info->cAccelEntries = 3;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_OK; }
  // Takes the focus back for the container's view, since the window that had it is leaving. Round
  // checks this after deactivation.
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
    OleTestLog("site.OnUIDeactivate");
    ::SetFocus(view);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    OleTestLog("site.OnInPlaceDeactivate");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
};

// Handles no command itself, so a WM_COMMAND sent to the frame window gets to the server's
// document only through the routing installed by SetMenu.
LRESULT CALLBACK OleTestContainerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Holds a registered ink server, a container made of plain windows, and an in-memory storage for
// the object. Round plays the full protocol once, and the tests compare the resulting log.
class OleInPlaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(AfxOleInit());
    tmpl = new CMultiDocTemplate(5000, RUNTIME_CLASS(COleTestInkDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(COleTestInkView));
    tmpl->SetServerInfo(5000, 5001, RUNTIME_CLASS(COleTestInkIPFrame));
    server.ConnectTemplate(kInkClass, tmpl, FALSE);
    ASSERT_TRUE(server.Register());
    WNDCLASSA wc{};
    wc.lpfnWndProc = OleTestContainerProc;
    wc.lpszClassName = "OleContainerTest";
    ::RegisterClassA(&wc);
    frameWnd = ::CreateWindowExA(0, "OleContainerTest", "container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    view = ::CreateWindowExA(0, "OleContainerTest", "view", WS_CHILD | WS_VISIBLE, 0, 40, 400, 200, frameWnd, nullptr,
                             nullptr, nullptr);
    frame.frame = frameWnd;
    frame.file = ::CreatePopupMenu();
    ::AppendMenuA(frame.file, MF_STRING, 0xE103, "&Save");
    frame.window = ::CreatePopupMenu();
    ::AppendMenuA(frame.window, MF_STRING, 0xE130, "&Cascade");
    // A menu of one entry, easily told from the shared menu of three. The tests compare its handle
    // to see that the container's menu came back.
    own = ::CreateMenu();
    ::AppendMenuA(own, MF_STRING, 1, "Own");
    ::SetMenu(frameWnd, own);
    frame.own = own;
    // Entries without the virtual-key flag match characters, which is why the tests send WM_CHAR.
    // "s" belongs to the container alone, "t" also to the server, and 27 is the Esc character.
    ACCEL entries[] = {{0, 's', 0xE103}, {0, 't', 5099}, {0, 27, kIdCancel}};
    site.accel = ::CreateAcceleratorTableA(entries, 3);
    site.view = view;
    site.frame = &frame;
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg));
    // Cleared last, so that the log starts with the calls a test causes.
    g_oleTestCalls.clear();
  }
  void TearDown() override {
    // Still set only if a test stopped while the object was active; normal deactivation clears it
    // through SetActiveObject.
    if (frame.active) frame.active->Release();
    // The storage is built on the byte array, so it goes first.
    if (stg) stg->Release();
    if (bytes) bytes->Release();
    ::DestroyAcceleratorTable(site.accel);
    ::DestroyWindow(frameWnd);
    ::DestroyMenu(frame.file);
    ::DestroyMenu(frame.window);
    ::UnregisterClassA("OleContainerTest", nullptr);
    // Ends the registration while the template it was connected to still exists.
    server.Revoke();
    delete tmpl;
    CWnd::DeleteTempMap();
  }
  // One round: create, activate with UI, a menu command, two accelerators, Esc, deactivate, close.
  void Round() {
    IOleObject* obj = nullptr;
    // The class is registered in this same process, so the object behind obj is a COleTestInkDoc
    // that can be inspected directly.
    ASSERT_EQ(S_OK, OleCreate(kInkClass, IID_IOleObject, OLERENDER_DRAW, nullptr, &site, stg, reinterpret_cast<void**>(&obj)));
    OleTestLog("-- DoVerb SHOW");
    ASSERT_EQ(S_OK, obj->DoVerb(OLEIVERB_SHOW, nullptr, &site, -1, view, &site.pos));

    // The in-place frame is a child of the view at the item's rectangle, the document's view in it.
    IOleInPlaceObject* ipo = nullptr;
    ASSERT_EQ(S_OK, obj->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ipo)));
    HWND ipFrame = nullptr;
    ASSERT_EQ(S_OK, ipo->GetWindow(&ipFrame));
    EXPECT_EQ(view, ::GetParent(ipFrame));
    RECT r;
    ::GetWindowRect(ipFrame, &r);
    // Window rectangles are in screen coordinates, so the corner is converted to the view's before
    // it is compared with the site's rectangle at 10, 10.
    POINT topLeft{r.left, r.top};
    ::ScreenToClient(view, &topLeft);
    EXPECT_EQ(10, topLeft.x);
    EXPECT_EQ(10, topLeft.y);
    EXPECT_EQ(100, r.right - r.left);
    EXPECT_EQ(80, r.bottom - r.top);
    // The handle map gives the C++ object behind the window because the server lives in this
    // process. A null result means the window is not an ink in-place frame.
    auto* ipFrameWnd = dynamic_cast<COleTestInkIPFrame*>(CWnd::FromHandlePermanent(ipFrame));
    ASSERT_NE(nullptr, ipFrameWnd);
    COleTestInkDoc* doc = dynamic_cast<COleTestInkDoc*>(ipFrameWnd->m_pServerDoc);
    ASSERT_NE(nullptr, doc);
    POSITION vp = doc->GetFirstViewPosition();
    CView* serverView = doc->GetNextView(vp);
    ASSERT_NE(nullptr, serverView);
    HWND invisibleFrame = nullptr;
    EXPECT_EQ(ipFrame, ::GetParent(serverView->m_hWnd));
    EXPECT_EQ(serverView->m_hWnd, ::GetFocus());

    // The shared menu: the container's File and Window with the object's Edit between them.
    HMENU bar = ::GetMenu(frameWnd);
    ASSERT_EQ(3, ::GetMenuItemCount(bar));
    char text[32];
    std::string names;
    for (int i = 0; i < 3; ++i) {
      ::GetMenuStringA(bar, (UINT)i, text, sizeof text, MF_BYPOSITION);
      names += std::string(text) + "|";
    }
    EXPECT_EQ("&File|&Edit|&Window|", names);
    // The tool bar: in the container's frame when it granted the border, else in the in-place frame.
    HWND toolBar = ipFrameWnd->m_toolBar.m_hWnd;
    ASSERT_NE(nullptr, toolBar);
    // Measured while the bar exists and kept in the fixture, because the tests build their
    // expected border widths from it after Round has returned.
    barHeight = ipFrameWnd->m_toolBar.CalcFixedLayout(TRUE, TRUE).cy;
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(frame.refuse ? ipFrame : frameWnd, ::GetParent(toolBar));

    // Edit > Clear chosen on the container's menu bar reaches the server's document.
    OleTestLog("-- Edit Clear");
    ::SendMessageA(frameWnd, WM_COMMAND, MAKEWPARAM(kIdClear, 0), 0);
    EXPECT_EQ(1, doc->m_clears);
    // "t" is an accelerator of both: the server's is taken; "s" is only the container's.
    OleTestLog("-- keys t s Esc");
    ASSERT_NE(nullptr, frame.active);
    // Keys go straight to the active object, as a container's message loop would offer them. "t"
    // raises the thickness from 1 to 2 and leaves no line in the log, because the server's entry
    // wins and the frame is not asked.
    MSG t{serverView->m_hWnd, WM_CHAR, 't', 0, 0, {0, 0}};
    EXPECT_EQ(S_OK, frame.active->TranslateAccelerator(&t));
    EXPECT_EQ(2, doc->m_thickness);
    MSG s{serverView->m_hWnd, WM_CHAR, 's', 0, 0, {0, 0}};
    // Not in the server's table, so the frame receives the container's command id and the key
    // still counts as handled.
    EXPECT_EQ(S_OK, frame.active->TranslateAccelerator(&s));
    MSG x{serverView->m_hWnd, WM_CHAR, 'x', 0, 0, {0, 0}};
    // In neither table: S_FALSE hands the key back to the container for normal processing.
    EXPECT_EQ(S_FALSE, frame.active->TranslateAccelerator(&x));
    MSG esc{serverView->m_hWnd, WM_CHAR, 27, 0, 0, {0, 0}};
    EXPECT_EQ(S_OK, frame.active->TranslateAccelerator(&esc));
    ASSERT_TRUE(frame.cancelled);
    // The container answers Esc by ending the session.
    OleTestLog("-- InPlaceDeactivate");
    EXPECT_EQ(S_OK, ipo->InPlaceDeactivate());
    EXPECT_FALSE(::IsWindow(ipFrame));
    EXPECT_FALSE(::IsWindow(toolBar));
    EXPECT_EQ(own, ::GetMenu(frameWnd));
    // The server's view survives the session. It has moved out of the container's window into a
    // frame that is not visible.
    invisibleFrame = ::GetParent(serverView->m_hWnd);
    EXPECT_NE(view, invisibleFrame);
    EXPECT_FALSE(::IsWindowVisible(invisibleFrame));
    EXPECT_EQ(view, ::GetFocus());
    // The item draws through IViewObject2, knows its extent, and has no icon aspect.
    SIZEL extent{};
    EXPECT_EQ(S_OK, obj->GetExtent(DVASPECT_CONTENT, &extent));
    EXPECT_EQ(3000, extent.cx);
    EXPECT_EQ(DV_E_DVASPECT, obj->GetExtent(DVASPECT_ICON, &extent));

    OleTestLog("-- Close");
    // The document was changed by the command and the key above, so this close asks the site to
    // save, which gives the last line of the expected log.
    EXPECT_EQ(S_OK, obj->Close(OLECLOSE_SAVEIFDIRTY));
    // This is a reference to the same object, so it has to go before the final Release below can
    // return 0.
    ipo->Release();
    obj->SetClientSite(nullptr);
    EXPECT_EQ(0u, obj->Release());
    EXPECT_TRUE(AfxOleCanExitApp());
  }

  CMultiDocTemplate* tmpl = nullptr;
  COleTemplateServer server;
  HWND frameWnd = nullptr, view = nullptr;
  HMENU own = nullptr;
  RecordingFrame frame;
  RecordingSite site;
  int barHeight = 0;
  ILockBytes* bytes = nullptr;
  IStorage* stg = nullptr;
};

// The fixed start of a round. The object announces itself to the site, becomes the frame's active
// object, and only then builds and sets the menu. The border calls follow, and they are left out
// here because they depend on the frame's answer.
const std::vector<std::string> kActivation = {
    "-- DoVerb SHOW",
    "site.CanInPlaceActivate",
    "site.OnInPlaceActivate",
    "site.GetWindow",
    "site.GetWindowContext",
    "site.OnUIActivate",
    "frame.SetActiveObject object",
    "frame.InsertMenus",
    "frame.SetMenu shared",
};
// Two of the four keys leave a line: 57603 is 0xE103, the container's Save command for "s", and 2
// is the Esc command. "t" stays in the server and "x" is in no table. Deactivation then clears the
// active object and the menu before the popups are taken out.
const std::vector<std::string> kEditAndDeactivation = {
    "-- Edit Clear",
    "-- keys t s Esc",
    "frame.TranslateAccelerator 57603",
    "frame.TranslateAccelerator 2",
    "-- InPlaceDeactivate",
    "frame.SetActiveObject null",
    "frame.SetMenu null",
    "frame.RemoveMenus",
};
// The user interface goes before the in-place state, the reverse of activation. SaveObject appears
// because Round edits the document before closing it.
const std::vector<std::string> kEnd = {
    "site.OnUIDeactivate",
    "site.OnInPlaceDeactivate",
    "-- Close",
    "site.SaveObject",
};

// Joins the fixed parts around two variable ones: border goes after the shared menu is set, and
// afterMenus between RemoveMenus and OnUIDeactivate. Both rounds pass an empty afterMenus, as they
// expect no calls there.
std::vector<std::string> OleTestGolden(std::vector<std::string> border, std::vector<std::string> afterMenus) {
  std::vector<std::string> all = kActivation;
  all.insert(all.end(), border.begin(), border.end());
  all.insert(all.end(), kEditAndDeactivation.begin(), kEditAndDeactivation.end());
  all.insert(all.end(), afterMenus.begin(), afterMenus.end());
  all.insert(all.end(), kEnd.begin(), kEnd.end());
  return all;
}

TEST_F(OleInPlaceTest, OneRoundWithTheBorderGranted) {
  // Has to run before the expected list is built, because barHeight is 0 until Round measures it.
  Round();
  EXPECT_EQ(OleTestGolden({"frame.RequestBorderSpace 0," + std::to_string(barHeight) + ",0,0",
                    "frame.SetBorderSpace 0," + std::to_string(barHeight) + ",0,0", "frame.GetBorder"},
                   {}),
            g_oleTestCalls);
}

TEST_F(OleInPlaceTest, OneRoundWithTheBorderRefused) {
  // Read by the frame during Round, so it must be set first. The refusal ends the negotiation: the
  // expected list has neither SetBorderSpace nor GetBorder, and Round finds the bar in the
  // in-place frame.
  frame.refuse = true;
  Round();
  EXPECT_EQ(OleTestGolden({"frame.RequestBorderSpace 0," + std::to_string(barHeight) + ",0,0 refused"}, {}), g_oleTestCalls);
}


// The verbs one by one: in place without the UI first, then the UI, then hidden; and a site that
// cannot have the object in place, which then opens in its own window.
TEST_F(OleInPlaceTest, VerbsActivateInStepsAndOpenWhereInPlaceIsRefused) {
  // One run: the site's answer about in-place activation, the verbs to send and the full log they
  // should leave. "H" stands for the tool bar's height, which is known only after the UI has been
  // activated.
  struct Case {
    bool noInPlace;
    std::vector<LONG> verbs;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {false,
       {OLEIVERB_INPLACEACTIVATE, OLEIVERB_UIACTIVATE, OLEIVERB_HIDE},
       {"verb -5", "site.CanInPlaceActivate", "site.OnInPlaceActivate", "site.GetWindow", "site.GetWindowContext",
        "verb -4", "site.OnUIActivate", "frame.SetActiveObject object", "frame.InsertMenus", "frame.SetMenu shared",
        "frame.RequestBorderSpace 0,H,0,0", "frame.SetBorderSpace 0,H,0,0", "frame.GetBorder", "verb -3",
        "frame.SetActiveObject null", "frame.SetMenu null", "frame.RemoveMenus", "site.OnUIDeactivate",
        "site.OnInPlaceDeactivate", "close"}},
      {true,
       {OLEIVERB_SHOW, OLEIVERB_HIDE},
       {"verb -1", "site.CanInPlaceActivate", "site.OnShowWindow TRUE", "verb -3", "site.OnShowWindow FALSE", "close"}},
  };
  for (const Case& c : cases) {
    g_oleTestCalls.clear();
    site.noInPlace = c.noInPlace;
    IOleObject* obj = nullptr;
    ASSERT_EQ(S_OK, OleCreate(kInkClass, IID_IOleObject, OLERENDER_DRAW, nullptr, &site, stg, reinterpret_cast<void**>(&obj)));
    for (LONG verb : c.verbs) {
      OleTestLog("verb " + std::to_string(verb));
      EXPECT_EQ(S_OK, obj->DoVerb(verb, nullptr, &site, -1, view, &site.pos));
      IOleInPlaceObject* ipo = nullptr;
      ASSERT_EQ(S_OK, obj->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ipo)));
      HWND ipFrame = nullptr;
      // GetWindow succeeds only while there is an in-place window, so it serves as the test for
      // the in-place state after each verb.
      bool inPlace = ipo->GetWindow(&ipFrame) == S_OK;
      ipo->Release();
      if (verb == OLEIVERB_INPLACEACTIVATE) {
        EXPECT_TRUE(inPlace);
        EXPECT_EQ(own, ::GetMenu(frameWnd)) << "no shared menu without the UI";
        EXPECT_EQ(nullptr, frame.active);
      }
      if (verb == OLEIVERB_UIACTIVATE) {
        EXPECT_NE(nullptr, frame.active);
        auto* ip = dynamic_cast<COleTestInkIPFrame*>(CWnd::FromHandlePermanent(ipFrame));
        ASSERT_NE(nullptr, ip);
        // Taken at this step because the bar is gone after the hide verb that follows.
        barHeight = ip->m_toolBar.CalcFixedLayout(TRUE, TRUE).cy;
      }
      if (verb == OLEIVERB_SHOW && c.noInPlace) {
        EXPECT_FALSE(inPlace);
        // The document's own frame is shown instead.
        CDocument* doc = nullptr;
        POSITION pos = tmpl->GetFirstDocPosition();
        if (pos) doc = tmpl->GetNextDoc(pos);
        ASSERT_NE(nullptr, doc);
        POSITION vp = doc->GetFirstViewPosition();
        CView* v = doc->GetNextView(vp);
        ASSERT_NE(nullptr, v);
        EXPECT_TRUE(v->GetParentFrame()->IsWindowVisible());
      }
      if (verb == OLEIVERB_HIDE) {
        EXPECT_FALSE(inPlace);
      }
    }
    OleTestLog("close");
    // Closing without saving keeps site.SaveObject out of both expected lists.
    obj->Close(OLECLOSE_NOSAVE);
    obj->SetClientSite(nullptr);
    EXPECT_EQ(0u, obj->Release());
    std::vector<std::string> want = c.calls;
    for (std::string& w : want) {
      size_t at = w.find(",H,");
      // Replaces the three characters ",H,": with a bar 30 high, "0,H,0,0" becomes "0,30,0,0".
      // Lines without the mark stay as they are.
      if (at != std::string::npos) w.replace(at, 3, "," + std::to_string(barHeight) + ",");
    }
    EXPECT_EQ(want, g_oleTestCalls) << "case " << (&c - &cases[0]);
  }
}

TEST_F(OleInPlaceTest, TemplateServerServesEveryRequestAndWritesTheRegistry) {
  // One registration, several objects (a single-instance server).
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  // Each request to the registered class must give a new object with its own document, which the
  // differing pointers show.
  ASSERT_EQ(S_OK, CoCreateInstance(kInkClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&a)));
  ASSERT_EQ(S_OK, CoCreateInstance(kInkClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&b)));
  EXPECT_NE(a, b);
  EXPECT_FALSE(AfxOleCanExitApp()) << "the documents hold the application";
  a->Release();
  b->Release();
  EXPECT_TRUE(AfxOleCanExitApp());

  ASSERT_TRUE(server.UpdateRegistry("Ink.Test"));
  char value[MAX_PATH] = {};
  LONG size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{5E1A0001-3333-4444-8555-666677778801}\\InprocServer32",
                                            value, &size));
  EXPECT_NE(0, value[0]) << "the module's path";
  // The size is both input and output: the first query left the length of its value there, so the
  // buffer's full size is set again.
  size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, "Ink.Test\\CLSID", value, &size));
  EXPECT_STREQ("{5E1A0001-3333-4444-8555-666677778801}", value);
  ::RegDeleteKeyA(HKEY_CLASSES_ROOT, "Ink.Test\\CLSID");
  ::RegDeleteKeyA(HKEY_CLASSES_ROOT, "Ink.Test");
}

// ---- A container document with its item against the same server ----

constexpr UINT kIdCancelEdit = 5098;

// The container's item, with a rectangle of its own that is saved along with the embedded object.
// Being serializable, it can be created again from its class when a document is loaded.
class COleTestNoteItem : public COleClientItem {
  DECLARE_SERIAL(COleTestNoteItem)
public:
  // The default argument also makes this a constructor without arguments, which creation through
  // the runtime class needs.
  explicit COleTestNoteItem(COleDocument* doc = nullptr) : COleClientItem(doc) {}
  CRect m_rect{20, 20, 140, 100};
  void OnGetItemPosition(CRect& r) override { r = m_rect; }
  void Serialize(CArchive& ar) override {
    // The base part comes first in both directions, so the rectangle is read from the place where
    // it was written.
    COleClientItem::Serialize(ar);
    if (ar.IsStoring())
      ar << m_rect;
    else
      ar >> m_rect;
  }
};
IMPLEMENT_SERIAL(COleTestNoteItem, COleClientItem, 1)

class COleTestNoteDoc : public COleDocument {
  DECLARE_DYNCREATE(COleTestNoteDoc)
public:
  CString m_text;
  // Text first, then the base class with the items. Loading follows the same order, and changing
  // one side alone would misread the file.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_text;
    else
      ar >> m_text;
    COleDocument::Serialize(ar);
  }
};
IMPLEMENT_DYNCREATE(COleTestNoteDoc, COleDocument)

class COleTestNoteView : public CView {
  DECLARE_DYNCREATE(COleTestNoteView)
public:
  void OnDraw(CDC*) override {}
  afx_msg void OnCancelEdit() {
    // The end of the Esc key's path: the container's in-place accelerator becomes this command,
    // which closes the item active in this view. Without an active item it does nothing.
    if (COleClientItem* item = static_cast<COleDocument*>(GetDocument())->GetInPlaceActiveItem(this)) item->Close();
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(COleTestNoteView, CView)
BEGIN_MESSAGE_MAP(COleTestNoteView, CView)
  ON_COMMAND(kIdCancelEdit, OnCancelEdit)
END_MESSAGE_MAP()

void OleTestPump() {
  MSG m;
  // Stops as soon as the queue is empty instead of waiting, so a test can call it at any point to
  // let pending messages take effect.
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageA(&m);
  }
}


// Pairs the same ink server with a real container template, so both sides of the protocol are the
// library's own code. The tests look at documents, items and windows instead of a call log.
class OleContainerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(AfxOleInit());
    ink = new CMultiDocTemplate(5000, RUNTIME_CLASS(COleTestInkDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(COleTestInkView));
    ink->SetServerInfo(5000, 5001, RUNTIME_CLASS(COleTestInkIPFrame));
    server.ConnectTemplate(kInkClass, ink, FALSE);
    ASSERT_TRUE(server.Register());
    notes = new CMultiDocTemplate(5002, RUNTIME_CLASS(COleTestNoteDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(COleTestNoteView));
    notes->SetContainerInfo(5003);
  }
  void TearDown() override {
    // Pending messages are handled while the templates and the server still exist.
    OleTestPump();
    server.Revoke();
    delete ink;
    delete notes;
    CWnd::DeleteTempMap();
  }
  static CView* FirstView(CDocument* doc) {
    // GetNextView moves the position on, so it needs a variable of its own. The document must have
    // at least one view.
    POSITION pos = doc->GetFirstViewPosition();
    return doc->GetNextView(pos);
  }
  CMultiDocTemplate* ink = nullptr;
  CMultiDocTemplate* notes = nullptr;
  COleTemplateServer server;
  pftest::TempDir dir;
};

TEST_F(OleContainerTest, ItemIsCreatedActivatedClosedByEscSavedAndLoadedAgain) {
  auto* doc = dynamic_cast<COleTestNoteDoc*>(notes->OpenDocumentFile(nullptr));
  ASSERT_NE(nullptr, doc);
  doc->m_text = "note";
  CView* view = FirstView(doc);
  CFrameWnd* frame = view->GetParentFrame();
  auto* item = new COleTestNoteItem(doc);
  ASSERT_TRUE(item->CreateNewItem(kInkClass));
  EXPECT_EQ(COleClientItem::loadedState, item->GetItemState());
  // The first item gets number 1, and the listing of the saved file looks for its storage as
  // "Embedding 1".
  EXPECT_EQ(1u, item->GetItemNumber());

  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
  EXPECT_EQ(COleClientItem::activeUIState, item->GetItemState());
  EXPECT_EQ(item, doc->GetInPlaceActiveItem(view));
  HWND server = item->m_hWndServer;
  ASSERT_TRUE(::IsWindow(server));
  EXPECT_EQ(view->m_hWnd, ::GetParent(server));
  HMENU bar = ::GetMenu(frame->m_hWnd);
  ASSERT_EQ(3, ::GetMenuItemCount(bar));
  char text[32];
  ::GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("&Edit", text);

  // The server's accelerator "t" first; then Esc, which only the container's in-place table has:
  // the container's view ends the session.
  auto* ipFrame = dynamic_cast<COleTestInkIPFrame*>(CWnd::FromHandlePermanent(server));
  ASSERT_NE(nullptr, ipFrame);
  auto* inkDoc = dynamic_cast<COleTestInkDoc*>(ipFrame->m_pServerDoc);
  CView* inkView = ipFrame->GetActiveView();
  ASSERT_TRUE(inkDoc && inkView);
  MSG t{inkView->m_hWnd, WM_CHAR, 't', 0, 0, {0, 0}};
  // The message is addressed to the server's view but offered to the container's frame, which has
  // to pass it on to the active object before using its own keys.
  EXPECT_TRUE(frame->PreTranslateMessage(&t));
  EXPECT_EQ(2, inkDoc->m_thickness);
  EXPECT_TRUE(doc->IsModified()) << "the server's change reached the container";
  MSG esc{inkView->m_hWnd, WM_CHAR, 27, 0, 0, {0, 0}};
  EXPECT_TRUE(frame->PreTranslateMessage(&esc));
  OleTestPump();
  EXPECT_EQ(COleClientItem::loadedState, item->GetItemState());
  EXPECT_FALSE(::IsWindow(server));
  EXPECT_EQ(frame->m_hMenuDefault, ::GetMenu(frame->m_hWnd));
  // The frame's hook has to be gone with the session, or the frame would go on consulting an
  // object that is no longer active.
  EXPECT_EQ(nullptr, frame->m_pNotifyHook);
  EXPECT_EQ(view->m_hWnd, ::GetFocus());

  // Drawn through the object; no icon aspect.
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CRect where(0, 0, 60, 40);
  EXPECT_TRUE(item->Draw(&dc, &where));
  EXPECT_FALSE(item->Draw(&dc, &where, DVASPECT_ICON));
  CSize extent;
  ASSERT_TRUE(item->GetExtent(&extent));
  EXPECT_EQ(CSize(3000, 3000), extent);

  // Saved as a compound file holding the item's storage with its class.
  std::string path = dir.win("note.ole");
  ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
  EXPECT_FALSE(dir.exists("note.ole.~sv"));
  // The document is closed before the file is listed and opened again, so what follows comes from
  // the disk and not from the objects in memory.
  doc->OnCloseDocument();
  std::string py = pftest::PythonWith("olefile");
  // Without Python or its module only the listing is left out. The rest of the test still runs,
  // and the skip is reported at the very end.
  if (!py.empty()) {
    const char* script =
        "import sys, olefile\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "for p in sorted(ole.listdir(streams=True, storages=True)):\n"
        "    n = '/'.join(p)\n"
        "    print(n, ole.getclsid(p) if ole.get_type(p) == olefile.STGTY_STORAGE else ole.get_size(p))\n";
    pftest::RunOptions listing;
    listing.err = pftest::RunOptions::kWithOut;
    pftest::RunResult r = pftest::Run({py, "-c", script, dir.host("note.ole")}, listing);
    ASSERT_TRUE(r.ok()) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Embedding 1 5E1A0001-3333-4444-8555-666677778801")) << r.out;
    // Thickness and point count make 8 bytes, as the drawing has no points.
    EXPECT_NE(std::string::npos, r.out.find("Embedding 1/Contents 8")) << r.out;
  }

  // Opened again: the item is back with its object, and activates again.
  auto* again = dynamic_cast<COleTestNoteDoc*>(notes->OpenDocumentFile(path.c_str()));
  ASSERT_NE(nullptr, again);
  EXPECT_STREQ("note", again->m_text);
  POSITION pos = again->GetStartPosition();
  auto* loaded = dynamic_cast<COleTestNoteItem*>(again->GetNextClientItem(pos));
  ASSERT_NE(nullptr, loaded);
  // The first call moved the position on, so a null here shows that exactly one item was loaded.
  EXPECT_EQ(nullptr, again->GetNextClientItem(pos));
  EXPECT_EQ(COleClientItem::loadedState, loaded->GetItemState());
  EXPECT_EQ(CRect(20, 20, 140, 100), loaded->m_rect);
  EXPECT_TRUE(IsEqualGUID(kInkClass, loaded->m_clsid));
  ASSERT_TRUE(loaded->DoVerb(OLEIVERB_SHOW, FirstView(again)));
  EXPECT_EQ(COleClientItem::activeUIState, loaded->GetItemState());
  again->OnCloseDocument();
  OleTestPump();
  EXPECT_TRUE(AfxOleCanExitApp()) << "every server document went with its container";
  if (py.empty()) GTEST_SKIP() << "python3-olefile is not installed: the saved file was not listed";
}


// A frame that keeps its border to itself: an object's tools stay in the object's own window.
class COleTestKeepingFrame : public CFrameWnd {
  DECLARE_DYNCREATE(COleTestKeepingFrame)
public:
  BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) override {
    // Refuses only the last step. Requests still go to the base class, so the server gets as far
    // as setting the border before it is turned down and has to keep the bar itself.
    return nBorderCmd == borderSet ? FALSE : CFrameWnd::NegotiateBorderSpace(nBorderCmd, lpRectBorder);
  }
};
IMPLEMENT_DYNCREATE(COleTestKeepingFrame, CFrameWnd)

// The server's tool bar goes into the container's frame, above the frame's pane, when the frame
// grants the border; into its in-place frame, with the pane untouched, when the frame refuses to
// set it. Either way the shared menu is the frame's while the object is active and the frame's own
// comes back after.
TEST_F(OleContainerTest, TheServersToolBarGoesWhereTheFramesBorderNegotiationLetsIt) {
  struct Case {
    CRuntimeClass* frameClass;
    bool barInFrame;
  };
  for (const Case& c : {Case{RUNTIME_CLASS(CFrameWnd), true}, Case{RUNTIME_CLASS(COleTestKeepingFrame), false}}) {
    SCOPED_TRACE(c.frameClass->m_lpszClassName);
    // The frame class is fixed in the template, so each case needs a template of its own.
    auto* tmpl = new CMultiDocTemplate(5002, RUNTIME_CLASS(COleTestNoteDoc), c.frameClass, RUNTIME_CLASS(COleTestNoteView));
    tmpl->SetContainerInfo(5003);
    auto* doc = dynamic_cast<COleTestNoteDoc*>(tmpl->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, doc);
    CView* view = FirstView(doc);
    CFrameWnd* frame = view->GetParentFrame();
    CRect client, paneBefore;
    frame->GetClientRect(&client);
    // Brought to screen coordinates, so that it can be compared with the window rectangles below.
    frame->ClientToScreen(&client);
    view->GetWindowRect(&paneBefore);
    auto* item = new COleTestNoteItem(doc);
    ASSERT_TRUE(item->CreateNewItem(kInkClass));
    ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, view));
    auto* ipFrame = dynamic_cast<COleTestInkIPFrame*>(CWnd::FromHandlePermanent(item->m_hWndServer));
    ASSERT_NE(nullptr, ipFrame);
    ASSERT_TRUE(::IsWindow(ipFrame->m_toolBar.m_hWnd));
    EXPECT_EQ(c.barInFrame ? frame->m_hWnd : ipFrame->m_hWnd, ::GetParent(ipFrame->m_toolBar.m_hWnd));
    CRect bar, pane;
    ipFrame->m_toolBar.GetWindowRect(&bar);
    view->GetWindowRect(&pane);
    EXPECT_GT(bar.Height(), 0);
    // A granted border pushes the pane down by the height of the bar: a pane top of 50 and a bar
    // of 30 give 80. With the border refused it stays at 50.
    EXPECT_EQ(c.barInFrame ? paneBefore.top + bar.Height() : paneBefore.top, pane.top);
    CRect inPlace;
    ipFrame->GetWindowRect(&inPlace);
    EXPECT_EQ(c.barInFrame ? client.top : inPlace.top, bar.top) << "the bar sits at the top of its window";
    EXPECT_NE(frame->m_hMenuDefault, ::GetMenu(frame->m_hWnd)) << "the shared menu is the frame's";
    item->Close();
    OleTestPump();
    EXPECT_EQ(frame->m_hMenuDefault, ::GetMenu(frame->m_hWnd));
    view->GetWindowRect(&pane);
    EXPECT_EQ(paneBefore, pane) << "the pane has its whole place again";
    doc->OnCloseDocument();
    OleTestPump();
    delete tmpl;
  }
}

TEST_F(OleContainerTest, FailedSaveOfAnItemLeavesTheSavedFileAsItWas) {
  auto* doc = dynamic_cast<COleTestNoteDoc*>(notes->OpenDocumentFile(nullptr));
  ASSERT_NE(nullptr, doc);
  auto* item = new COleTestNoteItem(doc);
  ASSERT_TRUE(item->CreateNewItem(kInkClass));
  std::string path = dir.win("kept.ole");
  // A good save first, whose bytes are the reference for the failed one.
  ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
  std::string before = dir.read("kept.ole");
  ASSERT_FALSE(before.empty());

  doc->m_text = "changed";
  // The container's own text can be written; the failure comes from the embedded drawing, so an
  // error in the server has to travel back through the container's save.
  g_oleTestFailSave = true;
  pf::uidriver::Session session;  // the failure is reported in a box
  std::string told;
  pf::uidriver::AnswerMessageBox("", "", [&told](const std::string&, const std::string& text, UINT) {
    told = text;
    return IDOK;
  });
  EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
  // Reset at once, because the flag is global and would make later saves fail too.
  g_oleTestFailSave = false;
  EXPECT_FALSE(told.empty()) << "the failure was not reported";
  EXPECT_EQ(before, dir.read("kept.ole"));
  EXPECT_FALSE(dir.exists("kept.ole.~sv"));
  doc->OnCloseDocument();
}

// ---- Data sources and drop targets ----

class COleTestDropTarget : public COleDropTarget {
public:
  std::string log;
  std::string dropped;
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override {
    // Entering is handled and logged like moving, which is why the accepted drag below expects two
    // "over" lines for one position.
    return OnDragOver(pWnd, data, keys, point);
  }
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override {
    (void)keys;
    // The mark " ?" is added if the window passed in is not the one the target was registered on,
    // which would break the comparison of the log.
    log += "over " + std::to_string(point.x) + "," + std::to_string(point.y) + (pWnd->m_hWnd == m_hWnd ? "" : " ?") + "\n";
    return data->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  void OnDragLeave(CWnd*) override { log += "leave\n"; }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    log += "drop " + std::to_string(point.x) + "," + std::to_string(point.y) + " effect " + std::to_string(effect) + "\n";
    HGLOBAL h = data->GetGlobalData(CF_TEXT);
    if (!h) return FALSE;
    // Copied up to the terminating zero before the block is unlocked and freed; the target owns
    // the block it was given.
    dropped = static_cast<const char*>(::GlobalLock(h));
    ::GlobalUnlock(h);
    ::GlobalFree(h);
    std::unique_ptr<CFile> file(data->GetFileData(CF_TEXT));
    // The same data read as a file also includes the terminating zero: "lines" is 5 characters and
    // the file 6 bytes.
    return file && file->GetLength() == dropped.size() + 1;
  }
};

COleDataSource* g_oleTestSource = nullptr;
// Starts at a value that neither drag expects, so a drag that never ran cannot pass as one with no
// effect.
DROPEFFECT g_oleTestEffect = 99;

LRESULT CALLBACK OleTestSourceProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // DoDragDrop returns when the drag is over, so the effect is stored only after the button has
  // been released.
  if (m == WM_LBUTTONDOWN && g_oleTestSource) g_oleTestEffect = g_oleTestSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  return DefWindowProcA(h, m, w, l);
}

TEST_F(OleContainerTest, DropTargetOnAViewGetsClientPointsAndTheSourcesData) {
  CDocument* doc = notes->OpenDocumentFile(nullptr);
  ASSERT_NE(nullptr, doc);
  CView* view = FirstView(doc);
  CFrameWnd* frame = view->GetParentFrame();
  frame->MoveWindow(0, 0, 300, 200);
  frame->ShowWindow(SW_SHOW);
  frame->RecalcLayout();
  COleTestDropTarget target;
  ASSERT_TRUE(target.Register(view));
  // A target serves one window at a time: the second call fails, and the first registration stays
  // in force for the drags below.
  EXPECT_FALSE(target.Register(view)) << "registered once";

  WNDCLASSA wc{};
  wc.lpfnWndProc = OleTestSourceProc;
  wc.lpszClassName = "OleTestDragSource";
  ::RegisterClassA(&wc);
  HWND source = ::CreateWindowExA(0, "OleTestDragSource", "source", WS_POPUP | WS_VISIBLE, 400, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
  ::SetForegroundWindow(source);
  OleTestPump();

  COleDataSource data;
  HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(::GlobalLock(text), "lines", 6);
  ::GlobalUnlock(text);
  // Hands the block to the data source; the test does not free it.
  data.CacheGlobalData(CF_TEXT, text);
  g_oleTestSource = &data;

  POINT origin{0, 0};
  ::ClientToScreen(view->m_hWnd, &origin);
  // The press falls inside the source window, which starts at x 400, clear of the 300-wide frame.
  // Press, move and release are all injected before the pump, so the later two are waiting when
  // the drag starts.
  pf::user::InjectMouse(WM_LBUTTONDOWN, POINT{420, 20});
  pf::user::InjectMouse(WM_MOUSEMOVE, POINT{origin.x + 30, origin.y + 40});
  pf::user::InjectMouse(WM_LBUTTONUP, POINT{origin.x + 30, origin.y + 40});
  OleTestPump();
  g_oleTestSource = nullptr;
  EXPECT_EQ(DROPEFFECT(DROPEFFECT_COPY), g_oleTestEffect);
  // Screen points come out relative to the view: the offsets 30 and 40 from its origin return
  // unchanged. Effect 1 is DROPEFFECT_COPY.
  EXPECT_EQ("over 30,40\nover 30,40\ndrop 30,40 effect 1\n", target.log);
  EXPECT_EQ("lines", target.dropped);

  // A source without the format is refused: the target is left.
  target.log.clear();
  COleDataSource empty;
  g_oleTestSource = &empty;
  pf::user::InjectMouse(WM_LBUTTONDOWN, POINT{420, 20});
  pf::user::InjectMouse(WM_MOUSEMOVE, POINT{origin.x + 5, origin.y + 6});
  pf::user::InjectMouse(WM_LBUTTONUP, POINT{origin.x + 5, origin.y + 6});
  OleTestPump();
  g_oleTestSource = nullptr;
  EXPECT_EQ(DROPEFFECT(DROPEFFECT_NONE), g_oleTestEffect);
  // The target answered "none" on entry, so releasing the button gives it a leave instead of a
  // drop.
  EXPECT_EQ("over 5,6\nleave\n", target.log);

  // Unregistered while the view's window still exists, since closing the document takes the window
  // away.
  target.Revoke();
  ::DestroyWindow(source);
  ::UnregisterClassA("OleTestDragSource", nullptr);
  doc->OnCloseDocument();
}

}  // namespace
