// The browser's document template and the frames it makes (see brdoctpl.h).
#include "brdoctpl.h"

#include "apphost.h"
#include "quillids.h"
#include "winman.h"

CFrameWnd* cBrowserDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other) {
  CCreateContext context{};
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = document;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = other;
  if (!m_pFrameClass) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CFrameWnd*>(object);
  if (!frame) {
    delete object;
    return nullptr;
  }
  // Hosted, the frame goes into the environment's window of plug-in windows.
  HWND parent = nullptr;
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  const bool hosted = host && host->IsHosted();
  if (host) host->Release();
  if (hosted) {
    if (auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindows))) {
      parent = windows->GetFrameParent();
      windows->Release();
    }
  }
  if (!frame->LoadFrame(m_nIDResource, kBrowserFrameStyle, parent ? CWnd::FromHandle(parent) : nullptr, &context)) {
    // A frame whose window failed deletes itself when the window goes; one that never got a
    // window is deleted here.
    if (!frame->m_hWnd) delete frame;
    return nullptr;
  }
  return frame;
}
