// Data objects and media, and the drag loop under injected input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comtest.h"
#include "pf/com.h"
#include "pfi/window.h"

namespace {

using comtest::O;
using comtest::W;

// The block holds just the characters, with no terminator, so its size is the text's length.
HGLOBAL Block(const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size());
  std::memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  return h;
}
// Takes the length from GlobalSize, so the comparisons rely on the exact size asked for: 14 bytes
// for "resource bytes". The handle stays with the caller.
std::string Text(HGLOBAL h) {
  std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

TEST(DataObject, MediaByFormatCopiedOutAndReleased) {
  IDataObject* d = pf::com::NewDataObject();
  // The number given to a registered name is not fixed, so the second format below is derived from
  // this one.
  const CLIPFORMAT cf = CLIPFORMAT(RegisterClipboardFormatA("Formwright Data Stream"));
  FORMATETC fmt = {cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m = {};
  EXPECT_EQ(DV_E_FORMATETC, d->GetData(&fmt, &m));
  EXPECT_EQ(DV_E_FORMATETC, d->QueryGetData(&fmt));
  STGMEDIUM give = {};
  give.tymed = TYMED_HGLOBAL;
  give.hGlobal = Block("resource bytes");
  ASSERT_EQ(S_OK, d->SetData(&fmt, &give, TRUE));  // the object owns it now
  ASSERT_EQ(S_OK, d->GetData(&fmt, &m));
  // SetData leaves the caller's struct as it was, so the old handle value is still there to
  // compare with, though the object now owns the block.
  EXPECT_NE(give.hGlobal, m.hGlobal);  // a copy the caller owns
  EXPECT_EQ("resource bytes", Text(m.hGlobal));
  ReleaseStgMedium(&m);
  EXPECT_EQ(DWORD(TYMED_NULL), m.tymed);
  // A stream medium, kept as a copy of the caller's reference.
  IStream* s = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
  s->Write("abc", 3, nullptr);
  // The format number has to differ: with the same one, aspect and lindex, SetData would replace
  // the first item and not add a second.
  FORMATETC sf = {CLIPFORMAT(cf + 1), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  STGMEDIUM sm = {};
  sm.tymed = TYMED_ISTREAM;
  sm.pstm = s;
  ASSERT_EQ(S_OK, d->SetData(&sf, &sm, FALSE));
  // With FALSE the object took a reference of its own, so the stream outlives this Release and can
  // still be read below.
  s->Release();
  FORMATETC wrongMedium = sf;
  wrongMedium.tymed = TYMED_HGLOBAL;
  // Format, aspect and lindex all match; the refusal comes from the medium, since the two tymed
  // values share no bit.
  EXPECT_EQ(DV_E_FORMATETC, d->QueryGetData(&wrongMedium));
  // The formats offered, in the order they were set.
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(S_OK, d->EnumFormatEtc(DATADIR_GET, &e));
  FORMATETC got[4];
  ULONG n = 0;
  // Four are asked for and two exist, hence S_FALSE with n set to 2.
  EXPECT_EQ(S_FALSE, e->Next(4, got, &n));
  ASSERT_EQ(2u, n);
  EXPECT_EQ(cf, got[0].cfFormat);
  EXPECT_EQ(DWORD(TYMED_ISTREAM), got[1].tymed);
  e->Release();
  ASSERT_EQ(S_OK, d->GetData(&sf, &m));
  LARGE_INTEGER zero = {};
  // The stream is shared, not copied, and writing "abc" left its position at 3; without the seek
  // the read would return nothing.
  m.pstm->Seek(zero, STREAM_SEEK_SET, nullptr);
  char buf[4] = {};
  m.pstm->Read(buf, 3, nullptr);
  EXPECT_STREQ("abc", buf);
  ReleaseStgMedium(&m);
  // A medium given with an object to release it: that object is released, the medium left alone.
  struct Releaser : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override { return *ppv = nullptr, E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    ULONG refs = 1;
  } owner;
  STGMEDIUM lent = {};
  lent.tymed = TYMED_HGLOBAL;
  lent.hGlobal = Block("x");
  lent.pUnkForRelease = &owner;
  // ReleaseStgMedium zeroes the struct, so the handle is saved first, to show that the block is
  // still readable and to free it.
  HGLOBAL kept = lent.hGlobal;
  ReleaseStgMedium(&lent);
  EXPECT_EQ(0u, owner.refs);
  EXPECT_EQ("x", Text(kept));
  GlobalFree(kept);
  d->Release();
}

// The shell's transfer source: a data object offering no format, known by its own interface.
const IID kIID_IResourceData = {0x654B6C20, 0x0DAE, 0x101B, {0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02}};
struct IResourceData : IUnknown {
  // The stream comes back without an added reference, so callers use it while they hold the
  // interface and do not release it.
  virtual IStream* STDMETHODCALLTYPE GetStream() = 0;
};

// Offers its content only through IResourceData and refuses every format request. It is a member
// of the fixture, so Release counts down without deleting.
class TransferSource final : public IDataObject {
 public:
  TransferSource() : part_(this) { CreateStreamOnHGlobal(nullptr, TRUE, &stream_); }
  ~TransferSource() { stream_->Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDataObject)) return pf::com::Give(this, ppv);
    if (IsEqualGUID(riid, kIID_IResourceData)) return pf::com::Give(&part_, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // Succeeds with an empty list, so a target looking for formats finds none.
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** e) override {
    *e = pf::com::NewFormatEnumerator(nullptr, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  IStream* stream_ = nullptr;
  ULONG refs = 1;

 private:
  struct Part : pf::com::DelegatingPart<IResourceData> {
    explicit Part(TransferSource* o) : DelegatingPart(o), self(o) {}
    // Needs the concrete source and not just an IUnknown to delegate to, which is why the part
    // also keeps self.
    IStream* STDMETHODCALLTYPE GetStream() override { return self->stream_; }
    TransferSource* self;
  } part_;
};

// A target that writes down what it is told and takes the usual effect for the key state.
class Target final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDropTarget)) return pf::com::Give(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    // Only the shell's own data is taken: it is recognised by its interface, not by a format.
    IResourceData* rd = nullptr;
    // Decided once on entry and kept in accepts, because DragOver is not given the data object.
    accepts = SUCCEEDED(data->QueryInterface(kIID_IResourceData, reinterpret_cast<void**>(&rd)));
    // The query was only a test for the interface, so its reference is given back at once.
    if (rd) rd->Release();
    *effect = accepts ? pf::com::DefaultDropEffect(keys, *effect) : DROPEFFECT_NONE;
    Log("enter", keys, pt, *effect);
    return S_OK;
  }
  // On entry the effect holds what the source allows, on return the one chosen. With copy and move
  // allowed, the value 3, the answer is 2 for a plain drag and 1 with Ctrl.
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    *effect = accepts ? pf::com::DefaultDropEffect(keys, *effect) : DROPEFFECT_NONE;
    Log("over", keys, pt, *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    log += "leave\n";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    IResourceData* rd = nullptr;
    data->QueryInterface(kIID_IResourceData, reinterpret_cast<void**>(&rd));
    if (rd) {
      ULONG n = 0;
      char buf[16] = {};
      LARGE_INTEGER zero = {};
      // Filling the stream left its position at the end, so it is rewound before reading.
      rd->GetStream()->Seek(zero, STREAM_SEEK_SET, nullptr);
      // At most 15 of the 16 bytes are read, so the zeroed last one ends the text.
      rd->GetStream()->Read(buf, sizeof buf - 1, &n);
      dropped = buf;
      rd->Release();
    }
    *effect = pf::com::DefaultDropEffect(keys, *effect);
    Log("drop", keys, pt, *effect);
    return S_OK;
  }
  // Writes one line per call, such as "over 390,90 ctrl button effect 1". Just Ctrl and the left
  // button are shown; Shift and the right button leave no trace in the log.
  void Log(const char* what, DWORD keys, POINTL pt, DWORD effect) {
    log += std::string(what) + " " + std::to_string(pt.x) + "," + std::to_string(pt.y) + ((keys & MK_CONTROL) ? " ctrl" : "") +
           ((keys & MK_LBUTTON) ? " button" : "") + " effect " + std::to_string(effect) + "\n";
  }
  std::string log, dropped;
  bool accepts = false;
  ULONG refs = 1;
};

// A window procedure cannot see the fixture, so the drag's input and outcome pass through this
// global. E_FAIL and 99 are starting values that no drag here is expected to leave, so an
// untouched field shows up.
struct DragRun {
  IDataObject* data = nullptr;
  HRESULT result = E_FAIL;
  DWORD effect = 99;
  bool ran = false;
} g_run;

LRESULT CALLBACK SourceProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if ((msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) && g_run.data) {
    IDropSource* src = pf::com::NewDefaultDropSource();
    // Runs its own message loop and returns when the drag is over, so the whole drag takes place
    // inside this one button-down message.
    g_run.result = DoDragDrop(g_run.data, src, DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_run.effect);
    g_run.ran = true;
    src->Release();
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// Handles what is queued and stops when the queue is empty. Tests queue the full input, with the
// button release or Esc that ends the drag, before calling it: dispatching the button press enters
// DoDragDrop, which then takes the rest of the input itself.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Three top-level windows stand side by side with gaps between them, and the target holds a child.
// In screen coordinates the source covers x 0 to 199, the target 300 to 499 and the plain window
// 600 to 799, all with y 0 to 199.
class DragDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSA wc{};
    wc.lpfnWndProc = SourceProc;
    wc.lpszClassName = "ComDragTest";
    RegisterClassA(&wc);
    BYTE none[256] = {};
    // A key left down by an earlier test would change the effect, so both setup and teardown clear
    // the key state.
    SetKeyboardState(none);
    source = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    target = Make(WS_POPUP | WS_VISIBLE, 300, 0, 200, 200);
    // The position is relative to the parent, so on the screen the child covers x 350 to 449 and y
    // 50 to 149.
    child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, target);
    plain = Make(WS_POPUP | WS_VISIBLE, 600, 0, 200, 200);
    SetForegroundWindow(source);
    SetFocus(source);
    // Clears the messages from creating and activating the windows before any input is injected.
    Pump();
    ASSERT_EQ(S_OK, RegisterDragDrop(target, &dropTarget));
    // Done for every test, since the global outlives the fixture and would carry over the last
    // result.
    g_run = DragRun();
    g_run.data = &data;
    data.stream_->Write("RESOURCE", 8, nullptr);
  }
  void TearDown() override {
    // Revoking needs a living window, so it comes before the windows are destroyed.
    RevokeDragDrop(target);
    ReleaseCapture();
    // Newest first, so the child goes before its parent. IsWindow passes over a window that a test
    // has destroyed itself.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
    // A class can be unregistered only when no window of it is left.
    UnregisterClassA("ComDragTest", nullptr);
    BYTE none[256] = {};
    SetKeyboardState(none);
    OleUninitialize();
  }
  // All windows share SourceProc, so a button press on any of them would start a drag while
  // g_run.data is set. The handle is recorded for TearDown.
  HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr) {
    HWND h = CreateWindowExA(0, "ComDragTest", "w", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  // The point is in screen coordinates, and the target's log reports the same ones.
  void Mouse(UINT msg, int x, int y) { pf::user::InjectMouse(msg, POINT{x, y}); }
  void Key(BYTE vk, bool down) { pf::user::InjectKey(vk, down); }

  HWND source = nullptr, target = nullptr, child = nullptr, plain = nullptr;
  std::vector<HWND> made;
  Target dropTarget;
  TransferSource data;
};

TEST_F(DragDrop, ReleaseOverATargetMovesOrCopiesWithCtrl) {
  Mouse(WM_LBUTTONDOWN, 50, 50);
  Mouse(WM_MOUSEMOVE, 100, 50);   // still over the source: no target
  Mouse(WM_MOUSEMOVE, 320, 20);   // over the target (the queue merges it with the next move)
  Mouse(WM_MOUSEMOVE, 330, 30);
  // A key change calls DragOver again at the same point, so pressing and letting go of Shift gives
  // the two "over" lines. The effect stays a move.
  Key(VK_SHIFT, true);
  Key(VK_SHIFT, false);
  Mouse(WM_LBUTTONUP, 330, 30);
  Pump();
  ASSERT_TRUE(g_run.ran);
  // The "drop" line below has no "button", because the button is already up when the target is
  // told.
  EXPECT_EQ(DRAGDROP_S_DROP, g_run.result);
  EXPECT_EQ(DWORD(DROPEFFECT_MOVE), g_run.effect);
  EXPECT_EQ("enter 330,30 button effect 2\n"
            "over 330,30 button effect 2\n"
            "over 330,30 button effect 2\n"
            "drop 330,30 effect 2\n",
            dropTarget.log);
  EXPECT_EQ("RESOURCE", dropTarget.dropped);

  // With Ctrl held, over the target's child (not registered itself): a copy to the target.
  dropTarget.log.clear();
  g_run.ran = false;
  Mouse(WM_LBUTTONDOWN, 50, 50);
  // The point lies in the child, which has no registration, so the drop target is found on its
  // parent.
  Mouse(WM_MOUSEMOVE, 380, 80);
  Key(VK_CONTROL, true);
  Mouse(WM_MOUSEMOVE, 390, 90);
  Mouse(WM_LBUTTONUP, 390, 90);
  // Ctrl is let go after the button, so the drop still sees it and stays a copy.
  Key(VK_CONTROL, false);
  Pump();
  ASSERT_TRUE(g_run.ran);
  EXPECT_EQ(DRAGDROP_S_DROP, g_run.result);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), g_run.effect);
  EXPECT_EQ("enter 380,80 button effect 2\n"
            "over 380,80 ctrl button effect 1\n"
            "over 390,90 ctrl button effect 1\n"
            "drop 390,90 ctrl effect 1\n",
            dropTarget.log);
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(DragDrop, EscCancelsAndAnUnregisteredWindowTakesNothing) {
  Mouse(WM_LBUTTONDOWN, 50, 50);
  Mouse(WM_MOUSEMOVE, 320, 20);
  Key(VK_ESCAPE, true);
  Key(VK_ESCAPE, false);
  Mouse(WM_LBUTTONUP, 320, 20);  // after the cancel: an ordinary message again
  Pump();
  ASSERT_TRUE(g_run.ran);
  EXPECT_EQ(DRAGDROP_S_CANCEL, g_run.result);
  // The cancel must write no effect over the starting 99.
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), g_run.effect);
  EXPECT_EQ("enter 320,20 button effect 2\nleave\n", dropTarget.log);

  dropTarget.log.clear();
  g_run.ran = false;
  Mouse(WM_LBUTTONDOWN, 50, 50);
  Mouse(WM_MOUSEMOVE, 320, 20);
  Mouse(WM_MOUSEMOVE, 650, 50);  // over a window no one registered
  Mouse(WM_LBUTTONUP, 650, 50);
  Pump();
  ASSERT_TRUE(g_run.ran);
  // The source decided to drop, so the result says drop even though no target was there; the
  // effect is what tells that nothing was taken. The target heard "leave" when the pointer moved
  // on.
  EXPECT_EQ(DRAGDROP_S_DROP, g_run.result);
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), g_run.effect);
  EXPECT_EQ("enter 320,20 button effect 2\nleave\n", dropTarget.log);
}

// The usual drop source follows the button the drag was made with: a drag with the right button
// drops when it is let go; the other button pressed during a drag cancels it, either way round.
TEST_F(DragDrop, TheButtonOfTheDragDropsAndBothButtonsCancel) {
  // The other field is a second button pressed during the drag, with 0 for none. Drags with the
  // right button show no "button" in the expected log, since Log reports the left one alone.
  const struct {
    UINT down, other, up;
    HRESULT result;
    const char* log;
  } cases[] = {
      {WM_RBUTTONDOWN, 0, WM_RBUTTONUP, DRAGDROP_S_DROP, "enter 330,30 effect 2\ndrop 330,30 effect 2\n"},
      {WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_RBUTTONUP, DRAGDROP_S_CANCEL, "enter 330,30 effect 2\nleave\n"},
      {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONUP, DRAGDROP_S_CANCEL, "enter 330,30 button effect 2\nleave\n"},
  };
  for (const auto& c : cases) {
    dropTarget.log.clear();
    g_run.ran = false;
    Mouse(c.down, 50, 50);
    Mouse(WM_MOUSEMOVE, 330, 30);
    if (c.other) Mouse(c.other, 330, 30);
    Mouse(c.up, 330, 30);
    // Each button's up message is numbered one after its down message, so adding 1 lets the second
    // button go. Both releases are queued so that no button stays down for the next case.
    if (c.other) Mouse(c.other + 1, 330, 30);
    Pump();
    ASSERT_TRUE(g_run.ran) << c.down;
    EXPECT_EQ(c.result, g_run.result) << c.down << " " << c.other;
    EXPECT_EQ(c.log, dropTarget.log) << c.down << " " << c.other;
    EXPECT_EQ(nullptr, GetCapture());
  }
}

TEST_F(DragDrop, ATargetThatRefusesTheDataGetsNoDrop) {
  // A data object without the shell's interface: the target answers no effect, and the release
  // over it ends the drag with none.
  IDataObject* other = pf::com::NewDataObject();
  // Replaces the fixture's source for this test; the next SetUp puts the usual one back.
  g_run.data = other;
  Mouse(WM_LBUTTONDOWN, 50, 50);
  Mouse(WM_MOUSEMOVE, 320, 20);
  Mouse(WM_LBUTTONUP, 320, 20);
  Pump();
  ASSERT_TRUE(g_run.ran);
  EXPECT_EQ(DRAGDROP_S_DROP, g_run.result);
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), g_run.effect);
  // The last effect answered was 0, so letting go over the target brings "leave" and not "drop".
  EXPECT_EQ("enter 320,20 button effect 0\nleave\n", dropTarget.log);
  other->Release();
}

TEST_F(DragDrop, RegistrationByWindow) {
  Target t2;
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(target, &t2));
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(plain));
  EXPECT_EQ(S_OK, RegisterDragDrop(plain, &t2));
  // One reference is the test's and one the registration's, which also shows that the refused
  // registration above kept none.
  EXPECT_EQ(2u, t2.refs);
  EXPECT_EQ(S_OK, RevokeDragDrop(plain));
  EXPECT_EQ(1u, t2.refs);
  // The handle is still recorded in made, and TearDown skips it because the window no longer
  // exists.
  HWND gone = Make(WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(gone);
  EXPECT_EQ(DRAGDROP_E_INVALIDHWND, RegisterDragDrop(gone, &t2));
  EXPECT_EQ(DRAGDROP_E_INVALIDHWND, RevokeDragDrop(gone));
  DWORD effect = 0;
  EXPECT_EQ(E_INVALIDARG, DoDragDrop(nullptr, nullptr, DROPEFFECT_COPY, &effect));
}

}  // namespace
