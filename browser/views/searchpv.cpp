// The search view: the result list of the global search (see searchpv.h).
#include "searchpv.h"

#include <windows.h>

#include "apphost.h"
#include "brdocobj.h"
#include "brlist.h"
#include "edsearch.h"
#include "filekinds.h"
#include "progpv.h"
#include "projcmds.h"
#include "quillids.h"
#include "srcindex.h"
#include "verbtset.h"
#include "winman.h"

namespace searchpv_local {

cPlugViewDescOf g_searchDesc("Search", 6013, 16, 6013, nullptr, 0, []() -> PlugView* { return new SearchPV; });

iHostServices* Host() { return static_cast<iHostServices*>(GetAppInterface(kIidHostServices)); }

// The application's current project (the application commands' project, interface 28): the
// current document's source index while its database is open (a reference for the caller), else
// null.
iSourceIndex* CurrentProject() {
  auto* commands = static_cast<iAppCommands*>(static_cast<iUnknown*>(GetAppInterface(kIidAppCommands)));
  if (!commands) return nullptr;
  iUnknown* subject = nullptr;
  if (commands->GetProjectCommands(&subject) != kQuillOk) subject = nullptr;
  commands->Release();
  if (!subject) return nullptr;
  void* out = nullptr;
  const bool found = subject->QueryInterface(kIidSourceIndex, &out) == kQuillOk && out;
  subject->Release();
  if (!found) return nullptr;
  auto* index = static_cast<iSourceIndex*>(out);
  const char* path = index->GetPath();
  if (path && *path) return index;
  index->Release();
  return nullptr;
}

// The project files of the source index, in its order.
void ProjectFilesOf(iSourceIndex* index, std::vector<cFileSpec>* out) {
  iSrcFileList* set = nullptr;
  if (index->GetFileSet(&set) != 0 || !set) return;
  iEntityList* files = nullptr;
  if (set->GetFiles(&files) == 0 && files) {
    iUnknown* element = nullptr;
    // The file list's elements are project entries.
    for (long i = 0; files->GetAt(i, &element) && element; ++i, element = nullptr) {
      auto* entry = static_cast<iProjectEntry*>(element);
      cFileSpec spec;
      if (entry->IsProjectFile() && entry->GetFileSpec(&spec)) out->push_back(spec);
      entry->Release();
    }
    files->Release();
  }
  set->Release();
}

// Result files join the project: the source index adds the source files and the environment's
// project hears of every file that is not a binary one.
class cIndexProject final : public iResultProject {
 public:
  explicit cIndexProject(iSourceIndex* index) : m_index(index) {
    if (m_index->GetFileSet(&m_files) != 0) m_files = nullptr;
  }
  ~cIndexProject() {
    if (m_files) m_files->Release();
  }
  cIndexProject(const cIndexProject&) = delete;
  cIndexProject& operator=(const cIndexProject&) = delete;
  bool IsBinaryFileExt(const char* extension) override { return ::IsBinaryFileExt(extension) != 0; }
  bool IsSourceFileExt(const char* extension) override { return ::IsSourceFileExt(extension) != 0; }
  void AddFile(const std::string& path) override {
    if (m_files) m_files->AddFile(cFileSpec(cFileSpec::kFile, path.c_str()), nullptr, 0);
  }
  bool NotifySourceFile(const std::string& path, bool) override {
    TellProjectFileAdded(path.c_str());
    return true;
  }
  // The document's source index is a cSourceIndex: the views show the added files.
  void CloseBatch() override { static_cast<cSourceIndex*>(m_index)->FinishChange(); }

 private:
  iSourceIndex* m_index;
  iSrcFileList* m_files = nullptr;
};

}  // namespace searchpv_local

void LinkSearchView() {
  (void)&searchpv_local::g_searchDesc;
  LinkSearchProgressView();
}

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
  // "In the Current Project" searches the project files of the view's document.
  m_search.SetProjectFiles([](std::vector<cFileSpec>* files) {
    iSourceIndex* index = searchpv_local::CurrentProject();
    if (!index) return false;
    if (files) searchpv_local::ProjectFilesOf(index, files);
    index->Release();
    return true;
  });
  m_search.SetOwnFocus([this] {
    HWND focus = GetFocus();
    return focus && GetWindow() && (focus == GetWindow() || IsChild(GetWindow(), focus));
  });
  // The first file found shows the view behind the progress window, which keeps the keyboard:
  // the view's window stays disabled until the search ends.
  m_search.SetFirstFound([this] {
    if (m_shown || !GetWindow()) return;
    Show(0);
    if (HWND pane = m_progress ? m_progress->PaneWindow() : nullptr) {
      EnableWindow(GetWindow(), FALSE);
      BringWindowToTop(pane);
      SetFocus(pane);
    }
    m_shown = true;
  });
  // Each search shows its progress in a "SearchProgress" view, a sink of this view.
  cGlobalSearch::sProgressMaker progress;
  progress.make = [this](HWND owner) -> cSearchProgress* { return StartProgress(owner); };
  progress.done = [this](cSearchProgress*) { EndProgress(); };
  m_search.SetProgressMaker(std::move(progress));
}

cSearchProgress* SearchPV::StartProgress(HWND owner) {
  PlugViewDesc* desc = PlugViewDesc::Find("SearchProgress");
  if (!desc) return nullptr;
  // The application is modal while the search runs: the progress view is the window to work with.
  m_modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  if (m_modal) m_modal->BeginModal();
  sViewRecord record{};
  record.floating = 1;
  m_progress = static_cast<ProgPV*>(desc->CreateView(owner, &record));
  if (!m_progress) {
    EndProgress();
    return nullptr;
  }
  m_progress->AddSource(this, 0);
  if (m_shown && GetWindow()) EnableWindow(GetWindow(), FALSE);
  return m_progress->Progress();
}

void SearchPV::EndProgress() {
  delete m_progress;
  m_progress = nullptr;
  if (m_modal) {
    m_modal->EndModal();
    m_modal->Release();
    m_modal = nullptr;
  }
  if (HWND own = GetWindow()) {
    EnableWindow(own, TRUE);
    if (IsWindowVisible(own)) SetFocus(own);
  }
}

SearchPV::~SearchPV() {
  if (m_progress || m_modal) EndProgress();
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
  iSourceIndex* project = searchpv_local::CurrentProject();
  const int state = SearchVerbState(verb, selected, m_search.Results().RowCount(), project != nullptr);
  struct sRelease {
    iSourceIndex* index;
    ~sRelease() {
      if (index) index->Release();
    }
  } release{project};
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
  } else if (verb == kVerbAddSelected || verb == kVerbAddAll) {
    searchpv_local::cIndexProject adding(project);
    std::vector<int32_t> rows;
    if (verb == kVerbAddSelected && list)
      for (int row = 0; row < list->GetCount(); ++row)
        if (list->GetSel(row) > 0) rows.push_back(row);
    AddResultsToProject(m_search.Results(), verb == kVerbAddSelected ? &rows : nullptr, adding);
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
