// The browser document template's frames: hosted, a frame is made in the window the plug-in
// windows give as the frames' parent; alone, it is a top-level frame; both with the overlapped
// style and the document's name in the title. No frame class, or a class that is no frame, gives
// no frame.
#include <gtest/gtest.h>
#include <windows.h>

#include "apphost.h"
#include "brdoctpl.h"
#include "pfi/uidriver.h"
#include "quillids.h"
#include "winman.h"

namespace brdoctpltest {

class TplFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TplFrame)
};
IMPLEMENT_DYNCREATE(TplFrame, CFrameWnd)

class TplNotAFrame : public CObject {
  DECLARE_DYNCREATE(TplNotAFrame)
};
IMPLEMENT_DYNCREATE(TplNotAFrame, CObject)

struct TplHost final : iHostServices {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t SetMode(uint32_t) override { return 0; }
  int32_t ClearMode(uint32_t) override { return 0; }
  uint32_t GetMode() override { return 0; }
  BOOL IsHosted() override { return hosted ? TRUE : FALSE; }
  void Interrupt() override {}
  bool hosted = false;
};

class TplWindows final : public cWindowManager {
 public:
  explicit TplWindows(iUnknown* owner) : cWindowManager(owner) {}
  HWND GetFrameParent() override { return parent; }
  HWND parent = nullptr;
};

class TplApp final : public iUnknown {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidHostServices ? static_cast<void*>(static_cast<iHostServices*>(&host))
           : id == kIidPlugInWindows ? static_cast<void*>(static_cast<iPlugInWindows*>(&windows))
                                     : nullptr;
    return *out ? kQuillOk : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  TplHost host;
  TplWindows windows{this};
};

TEST(BrowserDocTemplate, HostedFramesGoIntoThePlugInAreaAndOthersStandAlone) {
  TplApp app;
  SetAppObject(&app);
  HWND area = CreateWindowExA(0, "STATIC", "Plug-ins", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  app.windows.parent = area;
  // A template of a resource the library has (a frame needs the menu its resource id names).
  cBrowserDocTemplate tpl(6011, nullptr, RUNTIME_CLASS(TplFrame), nullptr);
  for (bool hosted : {true, false}) {
    SCOPED_TRACE(hosted ? "hosted" : "alone");
    app.host.hosted = hosted;
    CFrameWnd* frame = tpl.CreateNewFrame(nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND w = frame->GetSafeHwnd();
    EXPECT_EQ(::GetWindow(w, GW_OWNER) ? ::GetWindow(w, GW_OWNER) : ::GetParent(w), hosted ? area : nullptr);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE));
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(style & WS_CHILD, 0u);
    frame->DestroyWindow();
  }
  cBrowserDocTemplate noFrame(6000, nullptr, nullptr, nullptr);
  EXPECT_EQ(noFrame.CreateNewFrame(nullptr, nullptr), nullptr);
  cBrowserDocTemplate notAFrame(6000, nullptr, RUNTIME_CLASS(TplNotAFrame), nullptr);
  EXPECT_EQ(notAFrame.CreateNewFrame(nullptr, nullptr), nullptr);
  DestroyWindow(area);
  pf::uidriver::Pump();
  SetAppObject(nullptr);
}

}  // namespace brdoctpltest
