// The browser's document template: the class library's single-document template whose frames go
// into the environment's plug-in window area when the editor runs hosted, and stand alone as
// ordinary top-level frames otherwise.
#pragma once

#include "appfw/doctemplate.h"
#include "appfw/frame.h"

class cBrowserDocTemplate : public CSingleDocTemplate {
 public:
  cBrowserDocTemplate(UINT resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass)
      : CSingleDocTemplate(resourceId, documentClass, frameClass, viewClass) {}

  // A frame of the template's class loaded from its resource with the style 0x00CF8000, a child
  // of the plug-in windows' frame parent when hosted; null when there is no frame class or the
  // frame cannot be made or loaded.
  CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other) override;
};

// The style the template's frames are loaded with: an overlapped window with the document's name
// in the title.
constexpr DWORD kBrowserFrameStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
static_assert(kBrowserFrameStyle == 0x00CF8000, "the browser frame's style");
