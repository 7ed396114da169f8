// The message view: the warnings and errors that reach it as signals become message boxes (see
// msgview.h).
#include "msgview.h"

#include "browapp.h"
#include "sigmsg.h"

const sAgentMapEntry cMessageView::entries[] = {
    {&cSignalMsg::classRecord, static_cast<tAgentHandler>(&cMessageView::OnSignal)},
    {&cLocatedSignalMsg::classRecord, static_cast<tAgentHandler>(&cMessageView::OnSignal)},
    {nullptr, nullptr}};
const sAgentMessageMap cMessageView::map = {&PlugView::map, cMessageView::entries};

int cMessageView::CreateFloating(HWND parent) {
  m_popupParent = parent;
  return 0;
}

cStr cMessageView::BoxText(const cSignalMsg& signal) {
  cStr text;
  const char* label = cSignalMsg::GetSeverityText(signal.kind);
  if (!*label) return text;
  cStr body;
  signal.Format(body);
  text = label;
  text += ": ";
  text += body;
  return text;
}

int cMessageView::OnSignal(cAgentMessage* msg) {
  cStr text = BoxText(*static_cast<cSignalMsg*>(msg));
  // A signal without a severity is left to the other agents.
  if (text.IsEmpty()) return 0;
  if (cBrowserApp* app = TheBrowserApp())
    app->DoMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0);
  else
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
  return 1;
}

PlugViewDesc* MessageViewDescriptor() {
  static cPlugViewDescOf descriptor("Message", 0, 0, 0, nullptr, 0, []() -> PlugView* { return new cMessageView; });
  return &descriptor;
}
