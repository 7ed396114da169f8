#include "searchpv.h"

#include <windows.h>

#include "apphost.h"
#include "verbtset.h"
#include "edsearch.h"
#include "quillids.h"
#include "winman.h"

namespace searchpv_local {

cPlugViewDescOf g_searchDesc("Search", 6013, 16, 6013, nullptr, 0, []() -> PlugView* { return new SearchPV; });

iHostServices* Host() { return static_cast<iHostServices*>(GetAppInterface(kIidHostServices)); }

}  // namespace searchpv_local

void LinkSearchView() { (void)&searchpv_local::g_searchDesc; }

const sAgentMapEntry SearchPV::entries[] = {
    {&cGlobalSearchMsg::classRecord, static_cast<tAgentHandler>(&SearchPV::OnGlobalSearch)},
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&SearchPV::OnVerbRequest)},
    {nullptr, nullptr},
};
const sAgentMessageMap SearchPV::map = {&PlugView::map, SearchPV::entries};

SearchPV::SearchPV() {
  SetOption(16);
  // Busy bit 2 of the host's mode word says a global search runs.
  cGlobalSearch::sBusyWord busy;
  busy.get = []() -> uint32_t {
    iHostServices* host = searchpv_local::Host();
    if (!host) return 0;
    const uint32_t word = host->GetMode();
    host->Release();
    return word;
  };
  busy.set = [](uint32_t bits) {
    if (iHostServices* host = searchpv_local::Host()) {
      host->SetMode(bits);
      host->Release();
    }
  };
  busy.clear = [](uint32_t bits) {
    if (iHostServices* host = searchpv_local::Host()) {
      host->ClearMode(bits);
      host->Release();
    }
  };
  m_search.SetBusyWord(std::move(busy));
  m_search.SetOwnFocus([this] {
    HWND focus = GetFocus();
    return focus && GetWindow() && (focus == GetWindow() || IsChild(GetWindow(), focus));
  });
  // The first file found shows the view behind the progress window, which keeps the keyboard.
  m_search.SetFirstFound([this] {
    if (m_shown || !GetWindow()) return;
    Show(0);
    m_shown = true;
  });
}

SearchPV::~SearchPV() {
  // The list lets go of the rows before they go.
  ReleaseOutline();
}

int SearchPV::CreateNormal(HWND parent) {
  if (const int failed = OutlinePV::CreateNormal(parent)) return failed;
  Initialize();
  SetOutline(&m_rows);
  return 0;
}

int SearchPV::OnGlobalSearch(cAgentMessage* message) {
  auto* msg = static_cast<cGlobalSearchMsg*>(message);
  msg->handled = true;
  auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  m_search.SetMainWindow(windows ? windows->GetMainWindow() : nullptr);
  if (windows) windows->Release();
  m_shown = GetWindow() && IsWindowVisible(GetWindow());
  if (msg->args && msg->args->GetCount() > 0)
    msg->listed = m_search.GlobalSearch(msg->args);
  else
    msg->listed = m_search.GlobalSearch(nullptr, msg->recorded);
  if (msg->listed && GetWindow() && !IsWindowVisible(GetWindow())) Show(0);
  if (msg->listed && GetWindow()) {
    SetFocus(GetWindow());
    if (cOutlinePaneListBox* list = GetOutlineWnd(); list && list->GetSelCount() == 0) {
      sOutlineRowPos first{0, 0};
      list->SelectRow(&first, FALSE, 0);
    }
  }
  return 0;
}

int SearchPV::OnVerbRequest(cAgentMessage* message) {
  auto* request = static_cast<cVerbRequest*>(message);
  struct sVerb {
    int verb;
    uint16_t command;
  };
  static const sVerb kVerbs[] = {{kVerbRefine, 4426}, {kVerbShowFile, 4429}, {kVerbAddSelected, 4427}, {kVerbAddAll, 4428}};
  int verb = 0;
  for (const sVerb& v : kVerbs)
    if (request->commandId ? request->commandId == v.command : request->verbId == v.verb) verb = v.verb;
  if (!verb) return 0;
  cOutlinePaneListBox* list = GetOutlineWnd();
  const uint32_t selected = list ? static_cast<uint32_t>(list->GetSelCount()) : 0;
  const int state = SearchVerbState(verb, selected, m_search.Results().RowCount(), false);
  if (request->kind == 3) {
    request->result = static_cast<uint32_t>(state);
    return 1;
  }
  if (state != 2) {
    request->result = 1;
    return 1;
  }
  if (verb == kVerbRefine) {
    auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
    m_search.SetMainWindow(windows ? windows->GetMainWindow() : nullptr);
    if (windows) windows->Release();
    m_search.Refine();
  } else if (verb == kVerbShowFile && list) {
    for (int row = 0; row < list->GetCount(); ++row)
      if (list->GetSel(row) > 0) OpenRow(row);
  }
  request->result = 2;
  return 1;
}

void SearchPV::OnEnterKey() {
  cOutlinePaneListBox* list = GetOutlineWnd();
  if (!list || list->GetSelCount() != 1) return;
  OpenRow(list->GetCaretIndex());
}

void SearchPV::OpenRow(int row) {
  const cFileSpec* file = m_search.Results().FileAt(row);
  if (!file || !file->GetPathPtr()) return;
  const sSearchRequest& request = m_search.Request();
  if (!request.pattern.empty())
    SetFindState(request.pattern.c_str(), request.ignoreCase != 0, request.wholeWords != 0, request.patternSyntax != 0);
  auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  if (!buffers) return;
  buffers->OpenFile(file->GetPathPtr(), 0x767, -1, nullptr);
  buffers->Release();
}
