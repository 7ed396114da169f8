// The tool bar of a popup frame (see smartbar.h).
#include "smartbar.h"

#include <cstring>
#include <vector>

#include "apphost.h"
#include "resblock.h"
#include "dbgutil.h"
#include "resblock.h"

namespace {

constexpr char kSmartBarModule[] = "smartbar";
constexpr uint16_t kSmartBarHelpHandlerIid = 51;
constexpr DWORD kSmartBarStyle = 0x50002810;  // visible child at the top, fly-by texts, tool tips
constexpr uint16_t kSmartBarEnd = 0xFFFF;
constexpr size_t kSmartBarMaxButtons = 127;

}  // namespace

int32_t cSmartBar::cHelpHandler::QueryInterface(uint16_t id, void** out) {
  if (id == kSmartBarHelpHandlerIid || id == kIidUnknown) {
    *out = this;
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

BEGIN_MESSAGE_MAP(cSmartBar, CToolBar)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

cSmartBar::cSmartBar() {
  m_helpServices = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices));
  // The bar keeps one reference on its handler for its whole life.
  m_handler.AddRef();
}

cSmartBar::~cSmartBar() {
  if (m_hWnd) DestroyWindow();
  if (m_helpServices) m_helpServices->Release();
}

int cSmartBar::Create(CWnd* parent, UINT listId) {
  if (!CToolBar::Create(parent, kSmartBarStyle, AFX_IDW_TOOLBAR)) return 0;
  return LoadButtons(listId);
}

int cSmartBar::LoadButtons(UINT listId) {
  cResBlock block(listId, CommtoolModule());
  const auto* values = static_cast<const uint16_t*>(block.Lock());
  const uint32_t size = block.GetSize() / 2;
  if (!values || size == 0) return 0;
  // Every read stays inside the resource, whether or not its end marker is there.
  size_t count = 0;
  while (1 + count < size && values[1 + count] != kSmartBarEnd) ++count;
  if (count > kSmartBarMaxButtons) AssertionFailed("Too many buttons in a tool bar list", kSmartBarModule, 60);
  HBITMAP bitmap = ::LoadBitmapA(CommtoolModule(), MAKEINTRESOURCEA(values[0]));
  if (!bitmap) return 0;
  std::vector<UINT> ids(count);
  for (size_t i = 0; i < count; ++i) ids[i] = values[1 + i];
  // The images follow the buttons, so a refused button set leaves the bar's images alone.
  if (!SetButtons(ids.data(), static_cast<int>(count))) {
    DeleteObject(bitmap);
    return 0;
  }
  SetBitmap(bitmap);
  DeleteObject(bitmap);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return 1;
}

int cSmartBar::OnCreate(LPCREATESTRUCT lpcs) {
  if (m_helpServices) m_helpServices->RegisterWindow(m_hWnd, -1, 0, &m_handler);
  return CToolBar::OnCreate(lpcs);
}

void cSmartBar::OnDestroy() {
  if (m_helpServices) m_helpServices->UnregisterWindow(m_hWnd);
  CToolBar::OnDestroy();
}

LRESULT cSmartBar::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }
