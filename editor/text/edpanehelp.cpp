// F1 in an edit pane: the pane's help handler (see edpanehelp.h).
#include "edpanehelp.h"

#include "apphost.h"
#include "edpane.h"
#include "udeline.h"

namespace {
constexpr int32_t kNotHandled = 2;
constexpr int32_t kHandled = 3;
constexpr uint16_t kIidHelpHandlerId = 51;
constexpr int32_t kNoSuchInterface = static_cast<int32_t>(0x80000001u);
}  // namespace

cEditPaneHelpClient* cEditPaneHelpClient::Create(cEditPane* pane) {
  auto* client = new cEditPaneHelpClient(pane);
  HWND window = pane ? pane->Window() : nullptr;
  if (window) {
    if (auto* help = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices))) {
      help->RegisterWindow(window, -1, 0, client);
      client->m_window = window;
      help->Release();
    }
  }
  return client;
}

void cEditPaneHelpClient::Detach() {
  m_pane = nullptr;
  HWND window = m_window;
  m_window = nullptr;
  if (!window) return;
  AddRef();  // the registry's reference may be the last but ours
  if (auto* help = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices))) {
    help->UnregisterWindow(window);
    help->Release();
  }
  Release();
}

int32_t cEditPaneHelpClient::QueryInterface(uint16_t id, void** out) {
  if (id == kIidHelpHandlerId || id == kIidUnknown) {
    *out = static_cast<iHelpHandler*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kNoSuchInterface;
}

uint32_t cEditPaneHelpClient::Release() {
  const uint32_t left = m_refs ? --m_refs : 0;
  if (!left) delete this;
  return left;
}

std::string cEditPaneHelpClient::HelpTopicOf(const cEditPane& pane) {
  cEditBuffer* buffer = pane.Buffer();
  if (!buffer) return std::string();
  const cEditPaneState& s = pane.State();
  uint32_t line = s.cursorLine;
  uint16_t col = s.cursorCol;
  if (pane.BlockMarked() && s.hasAnchor &&
      (s.anchorLine < s.cursorLine || (s.anchorLine == s.cursorLine && s.anchorCol < s.cursorCol))) {
    line = s.anchorLine;
    col = s.anchorCol;
  }
  const sLineRec* l = buffer->Lines().LineAt(line);
  std::string word;
  if (l) GetTokenAt(l, col, &word, true);
  return word;
}

int32_t cEditPaneHelpClient::SupplyHelpTopic() {
  if (!m_pane) return kNotHandled;
  const std::string topic = HelpTopicOf(*m_pane);
  if (topic.empty()) return kNotHandled;
  if (auto* help = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices))) {
    help->KeywordHelp(topic.c_str());
    help->Release();
  }
  return kHandled;
}
