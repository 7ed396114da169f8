// The class browser's whole-project commands of a browser document (see projcmds.h).
#include "projcmds.h"

#include <windows.h>

#include <vector>

#include "apphost.h"
#include "addfilesdlg.h"
#include "args.h"
#include "brentities.h"
#include "brlist.h"
#include "filespec.h"
#include "msappreq.h"
#include "optset.h"
#include "parsesession.h"
#include "collectmsg.h"
#include "quilltrace.h"
#include "srcindex.h"
#include "brcmd.h"
#include "winman.h"
#include "yield.h"

namespace projcmds_local {

constexpr int32_t kRefused = static_cast<int32_t>(0x80000008u);
constexpr char kCaption[] = "Browser";

// Guards CheckParseInfo against the nested call of the parse it starts.
int g_checking = 0;

uint32_t ModeWord() {
  auto* host = static_cast<iHostServices*>(static_cast<iUnknown*>(GetAppInterface(kIidHostServices)));
  if (!host) return 0;
  const uint32_t mode = host->GetMode();
  host->Release();
  return mode;
}

// The file set of the source index for the length of one call.
class cFiles {
 public:
  explicit cFiles(cSourceIndex* index) {
    if (index && index->GetFileSet(&m_files) != 0) m_files = nullptr;
  }
  ~cFiles() {
    if (m_files) m_files->Release();
  }
  cFiles(const cFiles&) = delete;
  cFiles& operator=(const cFiles&) = delete;
  iSrcFileList* operator->() const { return m_files; }
  explicit operator bool() const { return m_files != nullptr; }

 private:
  iSrcFileList* m_files = nullptr;
};

// The document's parser settings for the length of one call.
class cOptions {
 public:
  explicit cOptions(iUnknown* document) {
    void* out = nullptr;
    if (document->QueryInterface(kIidParserOptions, &out) == kQuillOk) m_options = static_cast<iParserOptions*>(out);
  }
  ~cOptions() {
    if (m_options) m_options->Release();
  }
  cOptions(const cOptions&) = delete;
  cOptions& operator=(const cOptions&) = delete;
  bool Changed() const { return m_options && m_options->IsChanged(); }
  void ClearChanged() {
    if (m_options) m_options->ClearChanged();
  }

 private:
  iParserOptions* m_options = nullptr;
};

int Ask(const char* question, UINT buttons) {
  return BrModalMessageBox(GetActiveWindow(), question, kCaption, buttons | MB_ICONQUESTION);
}

}  // namespace projcmds_local

void TellProjectFileAdded(const char* path) {
  auto* project = static_cast<iProjectServices*>(static_cast<iUnknown*>(GetAppInterface(kIidProjectServices)));
  if (!project) return;
  project->AddFileToProject(path, 0);
  project->Release();
}

void ApplyProjectEntries(cSourceIndex* index, int32_t mode, iProjectEntry* const* entries, int count) {
  if (!index) return;
  if (mode == kEntryParse) {
    cParseSession session(index);
    for (int i = 0; i < count; ++i) session.ParseFile(entries[i]);
  } else {
    // The undo history goes first: it may name what the entries lose.
    index->ClearUndo();
    for (int i = 0; i < count; ++i) {
      if (!entries[i]) continue;
      if (mode == kEntryUnparse) entries[i]->Unparse(0);
      else entries[i]->Remove();
    }
  }
  index->FinishChange();
}

bool ProjectFilesHold(cSourceIndex* index, const char* path) {
  projcmds_local::cFiles files(index);
  if (!files || !path || !*path) return false;
  iProjectEntry* entry = nullptr;
  if (files->FindFile(cFileSpec(cFileSpec::kFile, path), &entry) != 0 || !entry) return false;
  // A file that joined only because a source includes it is not one of the project's.
  const bool member = entry->IsProjectFile() != 0;
  entry->Release();
  return member;
}

bool AddProjectFileAndParse(cSourceIndex* index, const char* path) {
  projcmds_local::cFiles files(index);
  if (!files || !path || !*path) return false;
  const cFileSpec spec(cFileSpec::kFile, path);
  iProjectEntry* entry = nullptr;
  if (files->FindFile(spec, &entry) != 0 || !entry || !entry->IsProjectFile()) {
    if (entry) entry->Release();
    entry = nullptr;
    if (files->AddFile(spec, &entry, 0) != 0 || !entry) return false;
    QuillTrace("project: add file \"%s\"", path);
    TellProjectFileAdded(path);
  }
  ApplyProjectEntries(index, kEntryParse, &entry, 1);
  entry->Release();
  return true;
}

QUILL_DEFINE_MSG_CLASS(cCollectFilesMsg)

namespace projcmds_local {

// Holds a reference on each file the project view hands over, in the order of the selection.
class cEntryCollector final : public iFileCollector {
 public:
  ~cEntryCollector() override {
    for (iProjectEntry* e : entries) e->Release();
  }
  void AddFile(iProjectEntry* item) override {
    if (!item) return;
    item->AddRef();
    entries.push_back(item);
  }
  std::vector<iProjectEntry*> entries;
};

}  // namespace projcmds_local

bool ProjectEntriesOffered(cAgent* target) {
  if (!target) return false;
  cCollectFilesMsg query;
  target->SendDown(&query);
  return query.GetAnswer() != nullptr;
}

bool RunProjectEntryCommand(cSourceIndex* index, int32_t mode, cAgent* target) {
  if (!index || !target) return false;
  cCollectFilesMsg query;
  target->SendDown(&query);
  cAgent* view = query.GetAnswer();
  if (!view) return false;
  projcmds_local::cEntryCollector collector;
  cCollectFilesMsg collect;
  collect.collector = &collector;
  view->SendDown(&collect);
  ApplyProjectEntries(index, mode, collector.entries.data(), static_cast<int>(collector.entries.size()));
  return true;
}

cProjectCommands::cProjectCommands(iUnknown* outer) : m_outer(outer) {
  QuillTrace("create project commands (29)");
}

cProjectCommands::~cProjectCommands() { QuillTrace("destroy project commands"); }

cSourceIndex* cProjectCommands::Index() const {
  void* out = nullptr;
  if (m_outer->QueryInterface(kIidSourceIndex, &out) != kQuillOk || !out) return nullptr;
  auto* index = static_cast<cSourceIndex*>(static_cast<iSourceIndex*>(out));
  index->Release();  // the document owns it
  return index;
}

bool cProjectCommands::Busy() const { return projcmds_local::ModeWord() != 0; }

int32_t cProjectCommands::CancelParse() {
  // Only a running parse can be cancelled (work running beside it does not prevent it).
  if (!(projcmds_local::ModeWord() & kModeParsing)) return 1;
  QuillTrace("project: cancel parse");
  RequestParseCancel();
  auto* messages = static_cast<iMessages*>(static_cast<iUnknown*>(GetAppInterface(kIidMessages)));
  if (!messages) return kQuillOk;
  messages->SetStatus(1, "Cancelling");
  messages->Release();
  return kQuillOk;
}

int32_t cProjectCommands::GetBusyState(int32_t argument) {
  const uint32_t mode = projcmds_local::ModeWord();
  // A source changed since its last parse makes the class frame wait too: its activation then
  // parses what is out of date first, so that its lists show the sources as they are.
  if (argument == 0) return (mode & kModeParsing) ? 1 : CheckParseInfo(0);
  if (mode != 0) return 1;
  return CheckParseInfo(1) == kQuillOk ? 0 : 1;
}

int32_t cProjectCommands::Update(int32_t what) {
  QuillTrace("project: update %d", what);
  return ParseProject(0);
}

int32_t cProjectCommands::MarkAllForParse(int32_t what) {
  QuillTrace("project: mark everything for parsing %d", what);
  return DiscardParseInfo(what);
}

int32_t cProjectCommands::ParseProject(int32_t) {
  using namespace projcmds_local;
  if (Busy()) return kRefused;
  cSourceIndex* index = Index();
  cFiles files(index);
  if (!files) return kRefused;
  cOptions options(m_outer);
  // A database with parse information asks first when a parse of what is out of date would not
  // give what a parse from scratch gives.
  if (files->HasParseInfo()) {
    int answer = IDNO;
    if (options.Changed())
      answer = Ask("Project settings have changed.  Reparse all?", MB_YESNOCANCEL);
    else if (!files->NoFilesDropped())
      answer = Ask("Some include files were not found.  Reparse all?", MB_YESNOCANCEL);
    if (answer == IDCANCEL) return kQuillOk;
    if (answer == IDYES && DiscardParseInfo(0) != kQuillOk) return kRefused;
  }
  files->FoldDroppedMark();
  options.ClearChanged();
  cParseSession session(index);
  session.ParseProject();
  return kQuillOk;
}

int32_t cProjectCommands::DiscardParseInfo(int32_t flag) {
  using namespace projcmds_local;
  if (Busy()) return kRefused;
  cFiles files(Index());
  if (!files || files->ForgetAll(flag) != 0 || files->RemoveImplicitFiles(flag) != 0) return kRefused;
  cOptions(m_outer).ClearChanged();
  return kQuillOk;
}

int32_t cProjectCommands::RefreshViews() {
  if (cSourceIndex* index = Index()) index->FinishChange();
  return kQuillOk;
}

int32_t cProjectCommands::CheckParseInfo(int32_t update) {
  using namespace projcmds_local;
  if (g_checking || (ModeWord() & kModeParsing)) return kQuillOk;
  g_checking = 1;
  struct cClear {
    ~cClear() { g_checking = 0; }
  } clear;
  cFiles files(Index());
  if (!files) return kRefused;
  // The file set answers 0 when a file is out of date.
  if (files->AnyOutOfDate(0) != 0) return kQuillOk;
  if (!update) return 1;
  files->AnyOutOfDate(1);
  ParseProject(0);
  RefreshViews();
  return kQuillOk;
}

int32_t cProjectCommands::CheckFileParse(const char* path) {
  using namespace projcmds_local;
  if (Busy()) return kRefused;
  if (!path || !*path) return kQuillOk;
  cFileSpec spec(cFileSpec::kFile, path);
  spec.MakeAbsolute();
  // A file that is not there yet is made by the command: nothing to check.
  if (!spec.Exists()) return kQuillOk;
  cSourceIndex* index = Index();
  cFiles files(index);
  if (!files) return kRefused;
  iProjectEntry* entry = nullptr;
  const bool known = files->FindFile(spec, &entry) == 0 && entry;
  int32_t state = 1;
  if (known && entry->GetState(&state, 0) == 0 && state == 0) {
    entry->Release();
    return kQuillOk;
  }
  if (Ask("Parse info for this file is out of date. Reparse?", MB_YESNO) != IDYES) {
    if (entry) entry->Release();
    return 1;
  }
  if (!known) {
    if (files->AddFile(spec, &entry, 0) != 0 || !entry) return kRefused;
    TellProjectFileAdded(spec.GetPathPtr());
  }
  {
    cParseSession session(index);
    session.ParseFile(entry);
  }
  entry->Release();
  return kQuillOk;
}

int32_t cProjectCommands::Save(const char* name, int32_t mode, cArgs* args) {
  cStr target(name && *name ? name : m_fileName.GetText());
  if (mode == 1) {
    char chosen[MAX_PATH] = "untitled.bro";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Browser Database (*.bro)\0*.bro\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = chosen;
    ofn.nMaxFile = sizeof chosen;
    ofn.lpstrDefExt = "bro";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn)) {
      QuillTrace("project: save cancelled");
      return kQuillNo;
    }
    target = chosen;
    if (args) args->AddString(chosen);
  }
  if (!target.GetLength()) {
    QuillTrace("project: save without a name");
    return kQuillFailed;
  }
  if (Busy()) return kQuillFailed;
  cSourceIndex* index = Index();
  if (!index) return kQuillFailed;
  QuillTrace("project: save as \"%s\"", target.GetText());
  if (index->SaveDatabaseAs(target.GetText()) != kQuillOk) {
    QuillTrace("project: the database could not be saved as \"%s\"", target.GetText());
    return kQuillFailed;
  }
  m_fileName = target;
  m_closedPath = "";
  return kQuillOk;
}

void cProjectCommands::GetFileName(cStr* out) {
  if (m_fileName.GetLength()) {
    *out = m_fileName;
    return;
  }
  // The project closed here stays closed while the index keeps that database; one the project
  // manager opens afterwards (the index let the old one go first) is open again.
  cSourceIndex* index = Index();
  const char* path = index ? index->GetPath() : nullptr;
  if (!path || !*path) {
    m_closedPath = "";
    *out = "";
    return;
  }
  *out = lstrcmpiA(path, m_closedPath.GetText() ? m_closedPath.GetText() : "") == 0 ? "" : path;
}

int32_t cProjectCommands::CloseProject() {
  QuillTrace("project: close");
  m_fileName = "";
  cSourceIndex* index = Index();
  const char* path = index ? index->GetPath() : nullptr;
  m_closedPath = path ? path : "";
  return kQuillOk;
}

int32_t cProjectCommands::TakeDroppedObject(int32_t how, iUnknown* object, POINT point) {
  QuillTrace("project: dropped object (%d) at %ld,%ld%s", how, static_cast<long>(point.x), static_cast<long>(point.y),
             object ? "" : " without an object");
  return object ? kQuillOk : kQuillFailed;
}

int32_t cProjectCommands::AddFiles(cArgs* args, int32_t interactive) {
  if (!args) return 0;
  cSourceIndex* index = Index();
  if (interactive) {
    // The dialog adds the files itself; the arguments record its first file and parse request.
    cAddProjectFilesDlg dialog(index);
    auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
    HWND owner = windows ? windows->GetMainWindow() : nullptr;
    if (windows) windows->Release();
    dialog.Run(owner ? owner : GetActiveWindow());
    // Nothing added: nothing to record (the verb counts as not done).
    if (!dialog.FirstAdded().GetLength()) return 0;
    args->AddString(dialog.FirstAdded().GetText());
    args->AddInt(dialog.ParseRequested());
    if (dialog.ParseRequested()) {
      cYield::PumpPaintMessages();
      cParseSession session(index);
      session.ParseProject();
    }
    return 1;
  }
  projcmds_local::cFiles files(index);
  // The arguments: the file's path (taken whole, blanks and all), then whether the project is
  // parsed afterwards.
  cStr name;
  if (!files || !args->GetString(0, name) || !name.GetLength()) return 0;
  if (files->AddFile(cFileSpec(cFileSpec::kFile, name.GetText()), nullptr, 0) != 0) return 0;
  QuillTrace("project: add file \"%s\"", name.GetText());
  TellProjectFileAdded(name.GetText());
  int parse = 0;
  if (args->GetCount() > 1 && args->GetInt(1, parse) && parse) {
    cYield::PumpPaintMessages();
    cParseSession session(index);
    session.ParseProject();
  } else {
    // The views show the new file at once.
    index->FinishChange();
  }
  return 1;
}
