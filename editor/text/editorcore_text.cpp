// The editor core inside the editor library on the real edit buffers: interfaces 32 (buffer commands), 54
// (editor state), 56, 57 and 63 by the class and contract the library and the bridge already
// use; files open into shared buffers of this library, line servers read them, saving all
// writes the modified ones; the current edit pane names the current file.
#include <cstring>
#include <map>

#include "dbgutil.h"
#include "edappcom.h"
#include "edbkmark.h"
#include "edbufcmd.h"
#include "edbufmenu.h"
#include "edcompwin.h"
#include "edfiledlg.h"
#include "edmarkers.h"
#include "edpane.h"
#include "edsearch.h"
#include "edstate.h"
#include "editorcore.h"
#include "apphost.h"
#include "brappobj.h"
#include "browapp.h"
#include "ebkwords.h"
#include "ebmautos.h"
#include "ebmback.h"
#include "ebmexten.h"
#include "edtips.h"
#include "keymgr.h"
#include "optman.h"
#include "filekinds.h"
#include "filespec.h"
#include "relay.h"
#include "plugview.h"
#include "editpv.h"
#include "winman.h"
#include "linesrv.h"

namespace editorcore_text {

// The buffer kind mask of the named files on disk alone.
constexpr uint32_t kBufMaskNamedFiles = 1;

// The link object a buffer is handed out as (interface 20): it counts the buffer's references.
class cBufferLink final : public iEditBufferLink {
 public:
  explicit cBufferLink(cEditBuffer* buffer) : m_buffer(buffer) {}
  ~cBufferLink() {
    if (m_link) m_link->Release();
  }
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidUnknown || id == kIidEditBufferLink) {
      *out = static_cast<iUnknown*>(this);
      AddRef();
      return kQuillOk;
    }
    *out = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t AddRef() override {
    linesrv::AddRefBuffer(m_buffer);
    return linesrv::ReferenceCount(m_buffer);
  }
  uint32_t Release() override {
    uint32_t left = linesrv::ReferenceCount(m_buffer);
    linesrv::ReleaseBuffer(m_buffer);  // may delete this link through the closing hook
    return left ? left - 1 : 0;
  }
  int32_t UpdateSourceLink(iUnknown* link) override {
    QuillTrace("editor: source link for \"%s\" %s", m_buffer->Path().c_str(), link ? "set" : "cleared");
    if (link) link->AddRef();
    if (m_link) m_link->Release();
    m_link = link;
    return kQuillOk;
  }

 private:
  cEditBuffer* m_buffer;
  iUnknown* m_link = nullptr;
};

std::map<cEditBuffer*, cBufferLink*>& Links() {
  static std::map<cEditBuffer*, cBufferLink*> links;
  return links;
}

cBufferLink* LinkOf(cEditBuffer* buffer) {
  auto it = Links().find(buffer);
  if (it != Links().end()) return it->second;
  auto* link = new cBufferLink(buffer);
  Links()[buffer] = link;
  return link;
}

// The per-file-type options of the editor's options file, which every buffer loaded takes.
cExtensionOptions g_extensions;
// The backup maker and the autosaver the buffers consult, with the settings of the options
// file's "Backup" section.
cBackupMaker* g_backups = nullptr;

// Backup method 2: the application's macro event "OnBackupFile" (interface 17) instead of a copy.
class cBackupEventsOfApp final : public iBackupEvents {
 public:
  int32_t OnBackupFile(const std::string& folder, const std::string& name) override {
    auto* events = static_cast<iAppEvents*>(GetAppInterface(kIidAppEvents));
    if (!events) return 0;
    events->RaiseBackupFile(folder.c_str(), name.c_str());
    events->Release();
    return 1;
  }
};
cBackupEventsOfApp g_backupEvents;
cAutoSaver* g_autosaver = nullptr;

void InstallHooks() {
  linesrv::SetBufferHooks(
      [](cEditBuffer* b) {
        b->ReadOptions(g_extensions);
        if (GetFileAttributesA(b->Path().c_str()) == INVALID_FILE_ATTRIBUTES)
          QuillTrace("editor: new buffer \"%s\"", b->Path().c_str());
        else
          QuillTrace("editor: buffer \"%s\" loaded, %u lines", b->Path().c_str(), b->Lines().Count());
      },
      [](cEditBuffer* b) {
        QuillTrace("editor: buffer \"%s\" closed", b->Path().c_str());
        auto it = Links().find(b);
        if (it != Links().end()) {
          delete it->second;
          Links().erase(it);
        }
      });
}

std::string FullPath(const char* path) {
  char full[1024];
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : std::string();
}

iDllAllocator* g_appAlloc = nullptr;
iDllAllocator* AppAllocator() { return g_appAlloc ? g_appAlloc : GetAllocator(); }

void HandBackPath(char** path, const std::string& full) {
  iDllAllocator* alloc = AppAllocator();
  char* copy = static_cast<char*>(alloc->Alloc(full.size() + 1));
  if (!copy) return;
  std::memcpy(copy, full.c_str(), full.size() + 1);
  if (*path) alloc->Free(*path);
  *path = copy;
}

// The editor's listener on the application's notification holder: files saved, locked or changed
// elsewhere, the exit query and repaints. It lives as long as the core.
class cEditorAppSink final : public iNotifySink {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidUnknown || id == kIidNotifySink) {
      *out = static_cast<iUnknown*>(this);
      AddRef();
      return kQuillOk;
    }
    *out = nullptr;
    return kQuillUnknownId;
  }
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
  // The kinds of notice it listens to.
  uint16_t GetVersion() override { return 3; }
  // A file notice: (file spec kind, path, event).
  int32_t OnEvent(intptr_t, intptr_t path, intptr_t event) override {
    OnFileEvent(reinterpret_cast<const char*>(path), static_cast<int32_t>(event));
    return kQuillOk;
  }
  // The application asks whether it may exit: 0 when every buffer was saved or the user said No
  // for it, 1 when the user cancelled.
  int32_t OnQuery() override {
    // The text views ask first about the buffers they show; the buffers the user chose not to save
    // are not asked about again, unless the exit is cancelled after all.
    std::vector<cEditBuffer*> declined;
    if (!EditPV::QueryCloseAll(&declined)) return 1;
    for (cEditBuffer* b : declined) b->SetFlag(kBufModified, false);
    const int32_t answer = GetBufferCommandOps()->SaveAll(kBufMaskAll, kSaveInteractive | kSaveAsk);
    if (answer != 0)
      for (cEditBuffer* b : declined) b->SetFlag(kBufModified, true);
    return answer;
  }
  // The display options changed: every pane follows them (colours, font styles, the text font)
  // and repaints.
  int32_t OnChange(uint32_t bits) override {
    EditorState().ApplyTextFont();
    cEditPane::DisplayOptionsChanged(bits);
    return kQuillOk;
  }
  int32_t OnCollect(intptr_t, intptr_t, iUnknown** answer) override {
    if (answer) *answer = nullptr;
    return static_cast<int32_t>(0x80000001u);
  }

  // Advises the application's holder (none: nothing).
  void Start() {
    if (m_holder) return;
    m_holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
    if (m_holder) m_holder->Advise(this);
  }
  void Stop() {
    if (!m_holder) return;
    m_holder->Unadvise(this);
    m_holder->Release();
    m_holder = nullptr;
  }

 private:
  static void OnFileEvent(const char* path, int32_t event) {
    if (!path) return;
    cEditBuffer* buffer = linesrv::FindBuffer(path);
    if (!buffer) return;
    switch (event) {
      case kFileSavedElsewhere:
        // The other writer's text is the file's now: taken at once, without a question, unless
        // the buffer has changes of its own, which a reload would throw away.
        if (buffer->Has(kBufSaving)) break;
        if (buffer->IsModified())
          cEditPane::AskAndReload(buffer, cEditPane::FirstPaneOf(buffer));
        else
          cEditPane::ReloadBuffer(buffer);
        break;
      case kFileLocked:
      case kFileUnlocked:
        buffer->SetFlag(kBufLocked, event == kFileLocked);
        ShowStatusOf(buffer);
        break;
      case kFileAttributesChanged: {
        const DWORD attributes = GetFileAttributesA(buffer->Path().c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) break;
        buffer->SetFlag(kBufReadOnly, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
        ShowStatusOf(buffer);
        break;
      }
      default: break;
    }
  }
  static void ShowStatusOf(cEditBuffer* buffer) {
    for (cEditPane* p = cEditPane::FirstPaneOf(buffer); p; p = cEditPane::NextPaneOf(p, buffer))
      p->UpdateStatusFields(false);
  }
  static constexpr int32_t kFileSavedElsewhere = 0;
  static constexpr int32_t kFileLocked = 4;
  static constexpr int32_t kFileUnlocked = 5;
  static constexpr int32_t kFileAttributesChanged = 7;

  uint32_t m_refs = 0;
  iAppAdviseHolder* m_holder = nullptr;
};

cEditorAppSink* g_sink = nullptr;

// Copies a text into a caller's area of `size` characters: whole with its terminator, or empty
// when it does not fit.
void CopyOut(const std::string& text, char* out, int size) {
  if (!out || size <= 0) return;
  if (text.size() >= static_cast<size_t>(size)) {
    out[0] = 0;
    return;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
}

// Sends an agent the go-to-location message for a file and, when not -1, its line.
void GoToLocation(cAgent* agent, const char* path, int32_t line) {
  if (!agent || !path) return;
  cSrcLocation location;
  location.SetFile(cFileSpec(cFileSpec::kFile, path));
  if (line != -1) location.SetLine(line);
  cGotoLocationMsg msg;
  msg.location = &location;
  agent->HandleMessage(&msg);
}

}  // namespace editorcore_text

class cEditorCore::cBuffers final : public tQuillComponent<iBufferOpening> {
 public:
  cBuffers() : tQuillComponent("editor buffer commands", kIidBufferCommands) {}
  int32_t Reserved3() override { return kQuillNotAvailable; }
  int32_t OpenFile(const char* path, uint32_t flags, int32_t line, HWND window) override {
    QuillTrace("editor: open \"%s\" flags=0x%x line=%d window=%s", path ? path : "", flags, line,
               window ? "given" : "none");
    // As open and show, on a copy of the name.
    iDllAllocator* alloc = editorcore_text::AppAllocator();
    const size_t n = path ? std::strlen(path) : 0;
    char* text = static_cast<char*>(alloc->Alloc(n + 1));
    if (!text) return kQuillFailed;
    if (n) std::memcpy(text, path, n);
    text[n] = 0;
    const int32_t result = OpenShown(&text, flags, line, nullptr);
    if (text) alloc->Free(text);
    return result;
  }
  // Opens the buffer, then sends the agent the go-to-location message for the file (and the
  // line when not -1).
  int32_t OpenInAgent(iUnknown* agent, char** path, uint32_t flags, int32_t line) override {
    QuillTrace("editor: open in agent \"%s\" flags=0x%x line=%d", path && *path ? *path : "", flags, line);
    const int32_t result = Open(path, flags, nullptr, true);
    if (result < 0) return result;
    editorcore_text::GoToLocation(dynamic_cast<cAgent*>(agent), *path, line);
    return kQuillOk;
  }
  int32_t OpenAndShow(char** path, uint32_t flags, int32_t line, intptr_t* placement) override {
    QuillTrace("editor: open and show \"%s\" flags=0x%x line=%d placement=%s", *path ? *path : "", flags, line,
               placement ? "given" : "none");
    return OpenShown(path, flags, line, placement);
  }
  // The core open by file spec (the window sets open a shown file's buffer so); the
  // buffer's link with one reference for the caller.
  int32_t OpenBuffer(const cFileSpec& file, uint32_t flags, iUnknown** server) override {
    using namespace editorcore_text;
    if (server) *server = nullptr;
    const char* path = file.GetKind() == cFileSpec::kFile ? file.GetPathPtr() : nullptr;
    if (!path) return kQuillFailed;
    cEditBuffer* found = nullptr;
    std::string full;
    int32_t result = edbufcmd::OpenBuffer(path, flags, &found, &full);
    if (result != edbufcmd::kOpenOk) return result;
    if (server)
      *server = LinkOf(found);
    else
      linesrv::ReleaseBuffer(found);
    return kQuillOk;
  }
  int32_t OpenBufferText(char** path, uint32_t flags, iUnknown** buffer) override {
    QuillTrace("editor: open buffer \"%s\" flags=0x%x", *path ? *path : "", flags);
    return Open(path, flags, buffer, false);
  }
  void FillRecentFiles(HMENU menu, int position) override { edbufmenu::FillRecentFiles(menu, position); }
  void FillBufferWindows(HMENU menu, int position) override { edbufmenu::FillBufferWindows(menu, position); }

 private:
  // Opens the buffer by the open flags (edbufcmd) and hands back its full path; the buffer's
  // link, when asked for, with one reference. A buffer opened to be
  // shown stays open without a reference (no source view holds it yet) until a reference taken
  // later goes again.
  static int32_t Open(char** path, uint32_t flags, iUnknown** buffer, bool shown) {
    using namespace editorcore_text;
    if (buffer) *buffer = nullptr;
    if (!path) return kQuillFailed;
    cEditBuffer* found = nullptr;
    std::string full;
    int32_t result = edbufcmd::OpenBuffer(*path ? *path : "", flags, &found, &full);
    if (result != edbufcmd::kOpenOk) return result;
    HandBackPath(path, full);
    if (buffer)
      *buffer = LinkOf(found);  // the reference taken by the open is the caller's
    else if (shown)
      linesrv::ReleaseKeepOpen(found);
    else
      linesrv::ReleaseBuffer(found);
    return kQuillOk;
  }
  static int32_t OpenShown(char** path, uint32_t flags, int32_t line, intptr_t* placement);
};

// Opens the buffer and asks the application's window set to show a source view on the file;
// the view's pane holds the buffer, and the view's agent (handed back in the sixth placement word)
// gets the go-to-location message with the line. Without a window set or a view the buffer stays
// open without a reference until a reference taken later goes again.
int32_t cEditorCore::cBuffers::OpenShown(char** path, uint32_t flags, int32_t line, intptr_t* placement) {
  using namespace editorcore_text;
  if (!path) return kQuillFailed;
  cEditBuffer* found = nullptr;
  std::string full;
  int32_t result = edbufcmd::OpenBuffer(*path ? *path : "", flags, &found, &full);
  if (result != edbufcmd::kOpenOk) return result;
  HandBackPath(path, full);
  bool shown = false;
  if (auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet))) {
    cFileSpec spec(cFileSpec::kFile, found->Path().c_str());
    cShowSourceMsg msg;
    msg.file = &spec;
    // The placement words are the show request's (sShowViewRequest): new view, existing only,
    // show mode, flags and rectangle.
    if (placement) {
      msg.createNew = static_cast<uint32_t>(placement[0]);
      msg.existingOnly = static_cast<uint32_t>(placement[1]);
      msg.mode = static_cast<uint32_t>(placement[2]);
      msg.flags = static_cast<uint32_t>(placement[3]);
      msg.rect = reinterpret_cast<RECT*>(placement[4]);
    }
    shown = set->ShowSource(&msg) == kQuillOk;
    set->Release();
    if (shown) {
      cAgent* agent = static_cast<cAgent*>(msg.answer);
      if (placement) placement[5] = reinterpret_cast<intptr_t>(agent);
      GoToLocation(agent, *path, line);
    }
  }
  if (shown)
    linesrv::ReleaseBuffer(found);
  else
    linesrv::ReleaseKeepOpen(found);
  return kQuillOk;
}

class cEditorCore::cState final : public tQuillComponent<iEditorStateSettings> {
 public:
  cState() : tQuillComponent("editor state", kIidEditorState) {}
  const char* GetHelpText() override { return "EditorHelp"; }
  // The editor state's record (edstate.h).
  sEditorStateRecord* GetStateRecord() override { return EditorState().Record(); }
  sEditorStateRecordFull* GetFullStateRecord() override { return EditorState().Record(); }
  void RefreshPanes() override { EditorState().RefreshPanes(); }
  int32_t SetTextFont(const cFontDesc* font) override {
    if (font) EditorState().SetTextFont(*font);
    return kQuillOk;
  }
  const char* GetCustomKeywords() override { return EditorState().GetKeywords().c_str(); }
  void SetCustomKeywords(const char* text) override { EditorState().SetKeywords(text ? text : ""); }
  const char* GetCustomKeywordList() override { return CustomKeywords().List(); }
  const char* NextInList(const char* position) override { return cCustomKeywords::NextInList(position); }
  void GetFindSettings(int32_t* ignoreCase, int32_t* wholeWord, int32_t* patternMatching, char* text,
                       int size) override {
    const sFindSettings& find = FindSettings();
    if (ignoreCase) *ignoreCase = find.exact ? 0 : 1;
    if (wholeWord) *wholeWord = find.wholeWords ? 1 : 0;
    if (patternMatching) *patternMatching = find.patternSyntax ? 1 : 0;
    editorcore_text::CopyOut(GetFindStatePattern(), text, size);
  }
  void SetFindSettings(int32_t ignoreCase, int32_t wholeWord, int32_t patternMatching, const char* text) override {
    SetFindState(text ? text : "", ignoreCase != 0, wholeWord != 0, patternMatching != 0);
  }
  const char* GetWordAtCursor() override {
    cEditPane* pane = cEditPane::Current();
    if (!pane || GetFocus() != pane->Window()) return nullptr;
    m_word = pane->GetWordAtCursor().substr(0, 256);
    return m_word.c_str();
  }
  void GetBackupSettings(int32_t* onSave, int32_t* method, char* directory, int size) override {
    int32_t on = 0, how = 0;
    std::string folder;
    EditorState().GetBackup(&on, &how, &folder);
    if (onSave) *onSave = on;
    if (method) *method = how;
    editorcore_text::CopyOut(folder, directory, size);
  }
  void SetBackupSettings(int32_t onSave, int32_t method, const char* directory) override {
    int32_t on = 0, how = 0;
    std::string folder;
    EditorState().GetBackup(&on, &how, &folder);
    EditorState().SetBackup(onSave, method, directory ? std::string(directory) : folder);
  }
  void GetAutosaveSettings(int32_t* enabled, int32_t* type, uint16_t* count) override {
    int32_t on = 0, unit = 0;
    uint32_t n = 0;
    EditorState().GetAutosave(&on, &unit, &n);
    if (enabled) *enabled = on;
    if (type) *type = unit;
    if (count) *count = static_cast<uint16_t>(n);
  }
  void SetAutosaveSettings(int32_t enabled, int32_t type, uint16_t count) override {
    EditorState().SetAutosave(enabled, type, count);
  }
  void EnumLanguages(iLanguageCallback* callback) override {
    if (!callback) return;
    for (auto& [name, number] : EditorState().Languages()) {
      int32_t value = number;
      callback->Language(name.c_str(), &value);
    }
  }
  const char* GetHelpFiles() override {
    sEditorState state;
    EditorState().GetState(&state);
    m_helpFiles = state.helpFiles;
    return m_helpFiles.c_str();
  }

 private:
  std::string m_word;
  std::string m_helpFiles;
};

cEditorCore::cEditorCore(iUnknown*)
    : tQuillComponent("editor core", kIidEditorCore),
      m_buffers(new cBuffers),
      m_state(new cState),
      m_sub57("editor core part 57", kIidEditorCoreSub57),
      m_sub63("editor core part 63", kIidEditorCoreSub63) {
  editorcore_text::InstallHooks();
  editorcore_text::g_sink = new editorcore_text::cEditorAppSink;
  editorcore_text::g_backups = new cBackupMaker;
  editorcore_text::g_backups->SetEvents(&editorcore_text::g_backupEvents);
  editorcore_text::g_autosaver = new cAutoSaver;
  SetBufferBackupMaker(editorcore_text::g_backups);
  SetBufferAutoSaver(editorcore_text::g_autosaver);
  SetEditorExtensions(&editorcore_text::g_extensions);
  edbufcmd::SetBinaryExtensionTest(&IsBinaryFileExt);
  edfiledlg::InstallOpenDialog();
  // The panes draw in the record's text font, as the options file or the option pages set it.
  cEditPane::SetTextFontSource([](LOGFONTA* font) { return EditorState().TextLogFont(font); });
  // The data tips follow the record's words, which the bridge sets.
  sEditorStateRecordFull* record = EditorState().Record();
  edtips::BindSettings(&record->showDataTip, &record->dataTipDelay);
  // The panes draw the debugger's margin markers and track the mouse for data tips.
  edmarkers::Install(true);
  edtips::Install(true);
  // A bookmark in a file whose windows are all closed opens a source view on the file again.
  cBookmarkManager::SetViewOpener([](cEditBuffer* buffer) -> cEditPane* {
    auto* set = buffer ? static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet)) : nullptr;
    if (!set) return nullptr;
    cFileSpec spec(cFileSpec::kFile, buffer->Path().c_str());
    cShowSourceMsg msg;
    msg.file = &spec;
    const bool shown = set->ShowSource(&msg) == kQuillOk;
    set->Release();
    return shown ? cEditPane::FirstPaneOf(buffer) : nullptr;
  });
}

void cEditorCore::SetAppAllocator(iDllAllocator* alloc) { editorcore_text::g_appAlloc = alloc; }

cEditorCore::~cEditorCore() {
  cEditPane::SetTextFontSource(nullptr);
  cBookmarkManager::SetViewOpener(nullptr);
  edtips::Install(false);
  edmarkers::Install(false);
  edtips::BindSettings(nullptr, nullptr);
  SetEditorExtensions(nullptr);
  // The per-extension settings go with the editor: a later start reads its own options afresh.
  editorcore_text::g_extensions = cExtensionOptions();
  SetBufferAutoSaver(nullptr);
  SetBufferBackupMaker(nullptr);
  delete editorcore_text::g_autosaver;
  delete editorcore_text::g_backups;
  editorcore_text::g_autosaver = nullptr;
  editorcore_text::g_backups = nullptr;
  delete m_state;
  delete m_buffers;
  if (editorcore_text::g_sink) editorcore_text::g_sink->Stop();
  delete editorcore_text::g_sink;
  editorcore_text::g_sink = nullptr;
}

iNotifySink* cEditorCore::AppSink() { return editorcore_text::g_sink; }

int32_t cEditorCore::Initialize() {
  QuillTrace("editor: initialise");
  editorcore_text::g_sink->Start();
  // The display: the scheme's colours and styles, the record's text font.
  cEditPane::StartDisplay();
  return kQuillOk;
}
int32_t cEditorCore::Shutdown() {
  QuillTrace("editor: shut down");
  editorcore_text::g_sink->Stop();
  EditPV::CloseAll();
  CloseCompareWindows();
  // The files kept open without a window (persistent ones) close with the editor.
  linesrv::UnholdAll();
  return kQuillOk;
}
void cEditorCore::BeginSettings() { QuillTrace("editor: settings begin"); }
// The settings are read: the file history, the per-file-type options and the backup and autosave
// settings live in the options file the application read them from.
void cEditorCore::EndSettings() {
  QuillTrace("editor: settings end");
  // The key file just read carries the editing switches the panes follow.
  if (cKeyBindingManager* keys = TheKeyBindingManager()) {
    const sKeyFileFlags& f = keys->Flags();
    sEditPaneOptions& pane = EditPaneOptions();
    pane.briefSelect = f.briefSelect;
    pane.typingReplaces = f.typingReplacesSelection;
    pane.cutCopyLine = f.cutCopyLine;
    pane.virtualCursor = f.virtualCursor;
  }
  cBrowserApp* app = TheBrowserApp();
  cSysOptMan* options = app && app->AppObject() ? app->AppObject()->SysOptions() : nullptr;
  const char* ini = options ? static_cast<const char*>(options->GetIniFile()) : nullptr;
  if (!ini || !*ini) return;
  edbufcmd::SetHistoryIniFile(ini);
  editorcore_text::g_extensions.SetIniFile(ini);
  // Files of a type without settings of its own take the editor-wide ones just read.
  EditorState().ApplyFileDefaults();
  editorcore_text::g_extensions.OptionsChanged();
  editorcore_text::g_backups->OptionsRead();
  editorcore_text::g_autosaver->OptionsChanged();
  EditorState().OptionsRead();
}
// The timed autosave's timer window is a child of the main window: made now when the settings
// asked for it.
void cEditorCore::MainWindowCreated() {
  cBrowserApp* app = TheBrowserApp();
  if (!app || !editorcore_text::g_autosaver) return;
  editorcore_text::g_autosaver->SetMainWindow(app->MainWindow());
  editorcore_text::g_autosaver->OptionsChanged();
}
// The backup and autosave settings, the per-extension options and the editor state's record are
// bound to their options, so the option manager reads them and writes them back at exit.
void cEditorCore::RegisterOptions() {
  QuillTrace("editor: register options");
  cBrowserApp* app = TheBrowserApp();
  cSysOptMan* options = app && app->AppObject() ? app->AppObject()->SysOptions() : nullptr;
  if (!options) return;
  editorcore_text::g_backups->RegisterOptions(options);
  editorcore_text::g_autosaver->RegisterOptions(options);
  editorcore_text::g_extensions.Connect(options);
  EditorState().RegisterOptions(options);
}

void* cEditorCore::Lookup(uint16_t id) {
  switch (id) {
    case kIidBufferCommands: return static_cast<iUnknown*>(m_buffers);
    case kIidEditorState: return static_cast<iUnknown*>(m_state);
    case kIidEditorCore: return static_cast<iUnknown*>(static_cast<iEditorCore*>(this));
    case kIidEditorCoreSub57: return static_cast<iUnknown*>(&m_sub57);
    case kIidEditorCoreSub63: return static_cast<iUnknown*>(&m_sub63);
    default: return nullptr;
  }
}

int32_t cEditorCore::OpenLineServer(const char* path, intptr_t, iLineServer** out) {
  return linesrv::OpenLineServer(path, out);
}

int32_t cEditorCore::SetDebugState(int32_t state) {
  QuillTrace("editor: debug state %d", state);
  return edmarkers::SetDebugState(state);
}

int32_t cEditorCore::RefreshSourceLinks() {
  edmarkers::RefreshBuffers(false);
  return kQuillOk;
}

// The file of the current edit pane's buffer; none without a current pane, for an untitled or a
// class-member buffer, or without room for the name and its terminator.
int32_t cEditorCore::GetCurrentFileName(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  const std::string path = cEditPane::CurrentFileName();
  if (path.empty()) return kQuillFailed;
  if (!buffer || size <= static_cast<int>(path.size())) {
    AssertionFailed("File name too long", "editorcore_text", 581);
    return kQuillFailed;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return kQuillOk;
}

// Saves the buffers interactively (an untitled one is offered Save As): every kind when asked to,
// else the named files and the class members. Answers 0 when every one was saved or needed
// nothing, 1 when a save failed or was cancelled.
int32_t cEditorCore::SaveAllFiles(BOOL ask) {
  QuillTrace("editor: save all ask=%d", ask ? 1 : 0);
  const uint32_t mask = ask ? kBufMaskAll : (editorcore_text::kBufMaskNamedFiles | kBufMaskMembers);
  return GetBufferCommandOps()->SaveAll(mask, kSaveInteractive | kSaveDontAsk);
}

bool cEditorCore::EditOpenBuffer(const std::string& path, int index, const std::string& text) {
  cEditBuffer* buffer = linesrv::FindBuffer(path);
  if (!buffer || index < 0) return false;
  sLineRec* line = buffer->Lines().LineAt(static_cast<uint32_t>(index));
  if (!line || !buffer->Lines().SetText(line, text.data(), static_cast<uint32_t>(text.size()))) return false;
  buffer->NoteChange();
  return true;
}

int cEditorCore::OpenBufferCount() { return linesrv::OpenBufferCount(); }
