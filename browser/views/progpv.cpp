// The search progress view: the floating window of a running global search (see progpv.h).
#include "progpv.h"

namespace progpv_local {

cPlugViewDescOf g_progressDesc("SearchProgress", 0, 0, 0, "SearchProgress", 0, []() -> PlugView* { return new ProgPV; });

}  // namespace progpv_local

void LinkSearchProgressView() { (void)&progpv_local::g_progressDesc; }

// It handles no messages of its own.
const sAgentMapEntry ProgPV::entries[] = {{nullptr, nullptr}};
const sAgentMessageMap ProgPV::map = {&PlugView::map, ProgPV::entries};

ProgPV::~ProgPV() {
  // The pane destroys its own window.
  DetachWindow();
  m_pane.reset();
}

int ProgPV::CreateFloating(HWND owner) {
  m_pane = std::make_unique<cSearchProgressWindow>(owner);
  if (!m_pane->Window()) {
    m_pane.reset();
    return 1;
  }
  AttachWindow(m_pane->Window());
  return 0;
}

void ProgPV::SetPattern(const char* text) {
  if (m_pane) m_pane->ShowPattern(text ? text : "");
}

void ProgPV::ShowItem(const cFileSpec& file) {
  if (m_pane) m_pane->ShowSearching(file);
}

void ProgPV::CountFound(const cFileSpec& file) {
  if (m_pane) m_pane->ShowFound(file);
}

void ProgPV::SetScope(const char* text) {
  if (m_pane) m_pane->ShowScope(text ? text : "");
}

int32_t ProgPV::GetEndState() const { return m_pane ? m_pane->GetEndState() : static_cast<int32_t>(0x80000007u); }
