// The multi-resource document's resource scripts: reading them through the resource compiler,
// writing them anew (the script and its symbol header), and patching them in place so that the
// user's own text survives (see multidoc.h).
#include <algorithm>
#include <cstring>

#include "atelier/startup.h"
#include "docfiles.h"
#include "multidoc.h"
#include "shell_res.h"
#include "shellapp.h"

namespace atelier {

namespace {

// Loads a resource script through CScriptResourceFile into document items and a symbol dictionary,
// and saves them again. Items and symbols carry a source file and a start and end offset in its
// text, and in-place saving depends on these offsets. SaveScript patches the files through
// per-file edit lists when the path is unchanged, and otherwise writes script and header whole.
// New offsets and cleared flags wait in commit functions until the text they describe is accepted.
// Deletions queue in m_pendingRemovals until a save. ReleaseScriptState drops all this shared
// state, so it runs before a load or a new document fills it.
CShellApp* App() { return static_cast<CShellApp*>(AfxGetApp()); }

CString Message(UINT id, const std::string& argument) {
  CString text;
  AfxFormatString1(text, id, argument.c_str());
  return text;
}

// The compiler's reports reach the shell through this.
class DocScriptHost : public ScriptLoadHost {
 public:
  void ShowStatus(const std::string& text) override { App()->ShowStatusText(text.c_str()); }
  void ShowMessage(UINT id, const std::string& argument) override {
    AfxMessageBox(Message(id, argument), MB_OK | (id == IDS_SCRIPT_NO_COMPILER ? MB_ICONSTOP : MB_ICONINFORMATION));
  }
  void ReportCompileError(const CompileError& error) override { App()->SetPendingCompileError(error); }
};

// Keeps the trailing separator so that callers can append a name directly: "C:\tools\app.exe"
// gives "C:\tools\".
std::string ProgramFolder() {
  char path[MAX_PATH * 4] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  size_t at = s.find_last_of("\\/");
  return at == std::string::npos ? std::string() : s.substr(0, at + 1);
}

// The colon counts as a separator too, so "C:a.k" gives "C:" and "C:\p\a.k" gives "C:\p\". A bare
// name gives an empty string, which NameBelowFolder takes as no folder to shorten against.
std::string DirectoryPart(const std::string& path) {
  size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// An image file the script names, as the script's item keeps it: below the script's folder, the
// name from there (so the script goes on naming it wherever the project moves); elsewhere, whole.
std::string NameBelowFolder(const std::string& file, const std::string& folder) {
  // With folder "C:\p\", the file "C:\p\res\a.ico" becomes "res\a.ico". A name containing ".."
  // stays whole, because a matching prefix would not prove that it lies below the folder:
  // "C:\p\..\x.ico" does not.
  if (folder.empty() || file.size() <= folder.size() || file.find("..") != std::string::npos) return file;
  // Compared without regard to case, as Windows file names are.
  if (lstrcmpiA(file.substr(0, folder.size()).c_str(), folder.c_str()) != 0) return file;
  return file.substr(folder.size());
}

// The dictionary's advise sink: symbols it lets go reach the document.
class DocIDCallback final : public RE_IResourceIDNotify {
 public:
  // Holds the document without owning it, so ReleaseScriptState must detach the sink from the
  // dictionary before the document goes away.
  explicit DocIDCallback(CMultiDocument* doc) : doc_(doc) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_RE_IResourceIDNotify)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  void STDMETHODCALLTYPE OnRemoveID(RE_IResourceID* id) override {
    if (doc_) doc_->OnSymbolRemoved(id);
  }

 private:
  CMultiDocument* doc_;
  // Starts at one: the reference that m_pIDCallback holds and ReleaseScriptState gives back.
  ULONG refs_ = 1;
};

}  // namespace

// Running the release again after DeleteContents does no harm, since it sets each pointer it
// releases to null.
CMultiDocument::~CMultiDocument() { ReleaseScriptState(); }

// A symbol can change without any item changing, so for scripts the dictionary's own flag counts
// as well. This is why loading and saving clear that flag along with the document's.
void CMultiDocument::CollectModified() {
  CResourceShellDoc::CollectModified();
  if (m_nFileKind == kKindScript && !IsModified() && m_pIDDictionary && m_pIDDictionary->IsModified() == S_OK)
    SetModifiedFlag(TRUE);
}

// Takes the symbol's span while the symbol can still be asked for it, and queues it for
// UpdateScriptFiles to cut out. Predefined symbols are not the script's own text, and a symbol
// without a known position was never written, so neither leaves anything to remove.
void CMultiDocument::OnSymbolRemoved(RE_IResourceID* id) {
  if (m_nFileKind != kKindScript || !id || id->GetKind() != RE_IDKIND_SYMBOL || id->IsPredefined() == S_OK) return;
  int start = 0, end = 0;
  id->GetSourcePosition(&start, &end);
  if (RE_ISourceFile* file = id->GetSourceFile(); file && start >= 0 && start != kUnknownPosition)
    m_pendingRemovals.push_back({file, static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
}

void CMultiDocument::DeleteContents() {
  CResourceShellDoc::DeleteContents();
  ReleaseScriptState();
}

// Brings the script state back to empty, and can be called at any time, also when nothing was
// loaded. The queued edits and removals go first because they hold bare pointers to source files
// that are released further down.
void CMultiDocument::ReleaseScriptState() {
  // TRUE is the state that needs no extra include. LoadScript replaces it with what the reading of
  // the script found.
  m_bStyleNamesDefined = TRUE;
  m_mapEdits.clear();
  m_pendingRemovals.clear();
  if (m_pIDDictionary) {
    // Items are given the dictionary too, so it may outlive this release. Without the detaching it
    // could go on reporting removals to a document that has dropped its script state or is gone.
    m_pIDDictionary->SetAdviseSink(nullptr);
    m_pIDDictionary->Release();
    m_pIDDictionary = nullptr;
  }
  if (m_pIDCallback) m_pIDCallback->Release();
  m_pIDCallback = nullptr;
  if (m_pMainScript) m_pMainScript->Release();
  if (m_pMainHeader) m_pMainHeader->Release();
  m_pMainScript = m_pMainHeader = nullptr;
  if (m_pSourceFiles) {
    m_pSourceFiles->ReleaseAll();
    m_pSourceFiles->Release();
    m_pSourceFiles = nullptr;
  }
}

ScriptSettings CMultiDocument::MakeScriptSettings() const {
  ScriptSettings s;
  // Only the compiler beside the program is used (never one of the current or the document's folder).
  s.compilerPath = ProgramFolder() + "kiln.DLL";
  s.is32 = IsWin32() != FALSE;
  s.defines = m_defines;
  s.includePath = m_includePath;
  // Last, the system's headers for the programs the environment builds (<windows.h>, <afxres.h>,
  // <ver.h>) beside the programs' folder, as the build's resource compiler searches them: a script
  // written here, whose banner includes them, opens again without an include path.
  const std::string system = ProgramFolder() + "..\\crt32\\include";
  // A missing folder is left out of the path. INVALID_FILE_ATTRIBUTES has every bit set, the
  // directory bit included, so it must be ruled out before that bit is tested.
  const DWORD attributes = GetFileAttributesA(system.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    s.includePath += (s.includePath.empty() ? "" : ";") + system;
    s.systemFolder = system;
  }
  s.predefined.clear();
  // The defines in g_defineList replace the default: APSTUDIO_INVOKED is given only when that list
  // is empty.
  for (const CString& d : g_defineList) s.predefined.emplace_back(static_cast<LPCTSTR>(d));
  if (s.predefined.empty()) s.predefined.emplace_back("APSTUDIO_INVOKED");
  return s;
}

// Overwrites m_pIDDictionary and m_pIDCallback, so both must have been released before. With
// script support m_pSourceFiles must already exist. Without it no sink is set, and removed symbols
// are not reported to the document.
BOOL CMultiDocument::CreateDictionary(BOOL scriptSupport) {
  if (FAILED(RE_CreateResourceIDDictionary(scriptSupport, &m_pIDDictionary)) || !m_pIDDictionary) {
    m_pIDDictionary = nullptr;
    return FALSE;
  }
  if (scriptSupport) {
    m_pIDDictionary->SetSourceFileList(m_pSourceFiles);
    // Set here for a new document. LoadScript has no header yet at this point and sets it itself
    // once the target files are chosen.
    if (m_pMainHeader) m_pIDDictionary->SetSourceFile(m_pMainHeader);
    m_pIDCallback = new DocIDCallback(this);
    m_pIDDictionary->SetAdviseSink(m_pIDCallback);
  }
  return TRUE;
}

// A new document: for a script the header "resource.k" that takes the new symbols and the main
// file standing for the script until it is saved, then the dictionary (for a script with the
// predefined symbols, and the class library's when the script uses its header).
BOOL CMultiDocument::MakeNewContents() {
  // The order below matters: the source files come first because CreateDictionary hands them to
  // the dictionary, and the symbols come last because they are loaded into it.
  ReleaseScriptState();
  const BOOL script = m_nFileKind == kKindScript;
  if (script) {
    RE_CreateSourceFileList(&m_pSourceFiles);
    if (!m_pSourceFiles) return FALSE;
    RE_CreateSourceFile(m_pSourceFiles, "resource.k", FALSE, TRUE, &m_pMainHeader);
    RE_CreateSourceFile(m_pSourceFiles, "<the resource file>", FALSE, TRUE, &m_pMainScript);
    if (!m_pMainHeader || !m_pMainScript) return FALSE;
  }
  if (!CreateDictionary(script)) return FALSE;
  if (script) {
    m_pIDDictionary->LoadPredefined(nullptr);
    if (m_bMfcSupport) LoadLibrarySymbols();
  }
  // Filling in the starting symbols is not an edit. With the flag left set, CollectModified would
  // mark an untouched new script as changed.
  m_pIDDictionary->SetModified(FALSE);
  return TRUE;
}

// ---- Reading ----

BOOL CMultiDocument::LoadScript(LPCTSTR pathIn) {
  const std::string path = AbsolutePath(pathIn);
  ReleaseScriptState();
  RE_CreateSourceFileList(&m_pSourceFiles);
  if (!m_pSourceFiles || !CreateDictionary(TRUE)) {
    AfxMessageBox(IDS_LOAD_FAILED, MB_OK);
    return FALSE;
  }
  m_pIDDictionary->LoadPredefined(nullptr);

  DocScriptHost host;
  BOOL ok = FALSE;
  {
    // Shares the document's dictionary and source file list, so the symbols and files met while
    // reading are there for the items made below.
    CScriptResourceFile script(host, MakeScriptSettings(), m_pIDDictionary, m_pSourceFiles, false);
    script.SetStatusSink([](const std::string& text) { App()->ShowStatusText(text.c_str()); });
    script.SetPathName(path);
    auto r = script.OpenForRead(path);
    if (r) r = script.Load();
    // A failed read ends here before any item is made. An aborted compile is also told on the
    // status line.
    if (!r) {
      if (script.CompileFailed()) App()->ShowStatusMessage(IDS_COMPILE_ABORTED);
      return FALSE;
    }
    // Picks which of the files read will take new statements and which will take new symbols.
    // UpdateScriptFiles falls back on these two for items and symbols that have no file of their
    // own.
    script.ChooseTargetFiles(&m_pMainScript, &m_pMainHeader);
    m_bStyleNamesDefined = script.StyleNamesDefined();
    if (m_pMainHeader) m_pIDDictionary->SetSourceFile(m_pMainHeader);

    // Every resource of the edit list becomes an item with its symbol, its span and its records.
    App()->ShowStatusMessage(IDS_ADDING_RESOURCES);
    atelier::CResourceProgress progress = StatusProgress(IDS_LOADING_RESOURCE);
    ok = TRUE;
    for (CResourceEntry* e : script.EditEntries()) {
      progress.Step(e->type, e->name);
      CResourceType* type = m_types.TypeFor(e->type);
      CResourceItem* item = type->CreateItem(this);
      // One entry that cannot be opened fails the whole load, since saving a partly loaded script
      // could lose the rest.
      if (!item->HasEditor()) {
        item->Delete();
        ok = FALSE;
        break;
      }
      item->SetName(e->name);
      RE_IResourceID* id = nullptr;
      // The three forms of a name map to three kinds of id. A symbol passes its name and value,
      // say IDD_MAIN and 101; a plain string passes its text and -1; a bare number passes no name,
      // only the value.
      if (e->name.IsSymbol())
        id = m_pIDDictionary->FindOrAdd(RE_IDKIND_SYMBOL, e->name.NameText().c_str(), e->name.GetOrdinal());
      else if (e->name.HasName())
        id = m_pIDDictionary->FindOrAdd(RE_IDKIND_STRING, e->name.NameText().c_str(), -1);
      else
        id = m_pIDDictionary->FindOrAdd(RE_IDKIND_NUMBER, nullptr, e->name.GetOrdinal());
      // The file the statement names stays the resource's file: saving writes the image there.
      if (!e->referencedFile.empty())
        item->GetEditorDoc()->SetFileName(
            NameBelowFolder(e->referencedFile, DirectoryPart(path)).c_str());
      item->SetIDDictionary(m_pIDDictionary);
      item->SetResourceID(id);
      item->SetMemoryFlags(e->memoryFlags);
      MemoryStream data;
      std::vector<uint8_t> bytes = StreamBytes(e->data);
      ULONG written = 0;
      // Empty data is not written, as an empty vector may have no buffer to point at. The stream
      // then stays empty and LoadResData is given a size of 0.
      if (!bytes.empty()) data.stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
      LARGE_INTEGER zero{};
      // Writing left the position at the end of the data, so a reader would find nothing without
      // this.
      data.stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      if (FAILED(item->LoadResData(data.stream, static_cast<DWORD>(bytes.size()),
                                   e->symbols.empty() ? nullptr : e->symbols.data()))) {
        item->Delete();
        ok = FALSE;
        break;
      }
      item->SetSourceFile(static_cast<RE_ISourceFile*>(e->sourceFile));
      item->SetSourcePosition(e->startPos, e->endPos);
      // Records are the further places in the sources that belong to this item, beyond its main
      // span.
      if (!e->records.empty()) {
        RE_IRecordList* records = nullptr;
        if (SUCCEEDED(RE_CreateRecordList(&records)) && records) {
          for (const CSourceRecord& rec : e->records) {
            int index = -1;
            // The record keeps the file as its index in m_pSourceFiles, not as a pointer. Readers
            // of the list get the index back as the second value of GetNext and turn it into a
            // file with GetAt, so the order of that list must not change while records exist.
            m_pSourceFiles->IndexOf(static_cast<RE_ISourceFile*>(rec.file), &index);
            records->Add(0, index, rec.start, rec.end);
          }
          item->SetSourceRecords(records);
          records->Release();
        }
      }
      // Comes after all the setters above, so that none of them counts as an edit. An item left
      // modified would have its own text replaced at the next save, though the user changed
      // nothing.
      item->SetModified(FALSE);
    }
  }
  if (!ok) {
    AfxMessageBox(IDS_LOAD_FAILED, MB_OK);
    return FALSE;
  }
  // FALSE keeps the path out of the list of recent files at this point.
  SetPathName(path.c_str(), FALSE);
  // Both flags have to be cleared: CollectModified sets the document's again if the dictionary
  // still reports a change.
  m_pIDDictionary->SetModified(FALSE);
  SetModifiedFlag(FALSE);
  App()->ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
  return TRUE;
}

void CMultiDocument::LoadLibrarySymbols() {
  if (!m_pIDDictionary) return;
  App()->ShowStatusMessage(IDS_LOADING_AFXRES);
  DocScriptHost host;
  // Reads into the document's dictionary but passes no source file list, so the header's files do
  // not join those that the document writes.
  CScriptResourceFile library(host, MakeScriptSettings(), m_pIDDictionary, nullptr, true);
  library.SetPathName("AFXRES.H");
  auto r = library.OpenForRead("AFXRES.H");
  if (r) r = library.Load();
  // Failure does not stop the caller: the new document is made without these symbols. An E_ABORT
  // result passes without a message.
  if (!r && static_cast<HRESULT>(r.error().code) != E_ABORT) AfxMessageBox(IDS_SCRIPT_NO_LIBRARY_HEADER, MB_OK);
}

// ---- Writing anew ----

BOOL CMultiDocument::MakeSourceFileText(RE_ISourceFile* file, RE_ISourceFile* header, BOOL updatePositions, int kind,
                                        FileText& out) {
  // Builds the full text of one file in memory: banner, include, symbols, then statements. Offsets
  // are taken from the growing text, and with updatePositions the changes to symbols and items are
  // only queued in out.commits. E_ABORT returns FALSE without a message; other failures are thrown
  // for the caller to report.
  out.path = SourceFileName(file);
  const bool isHeader = IsHeaderFileName(out.path);
  std::string& text = out.text;
  CString banner;
  banner.LoadString(isHeader ? IDS_BANNER_HEADER : m_bMfcSupport ? IDS_BANNER_MFC : IDS_BANNER_PLAIN);
  banner.Replace("%1", PlatformName(m_nPlatform));
  text += static_cast<LPCTSTR>(banner);
  if (!isHeader && header) text += "#include \"" + FileNamePart(SourceFileName(header)) + "\"\r\n\r\n";

  if (m_pIDDictionary) {
    RE_POSITION pos = m_pIDDictionary->GetHeadPosition();
    while (pos) {
      RE_IResourceID* id = m_pIDDictionary->GetNext(&pos);
      if (!id || id->GetKind() != RE_IDKIND_SYMBOL || id->IsPredefined() == S_OK) continue;
      RE_ISourceFile* source = id->GetSourceFile();
      // A symbol without a file goes to the header, and only when the caller asks for FILE_HEADER.
      // With FILE_ANY such symbols are left out, so one file rewritten alone does not claim them.
      if (source != file && !(source == nullptr && kind == FILE_HEADER)) continue;
      MemoryStream define;
      // The span covers the definition but not the line break added after it. If the text is 200
      // long and the definition adds 24, the span is 200 to 224 and the break starts at 224.
      const int32_t start = static_cast<int32_t>(text.size());
      HRESULT hr = id->WriteDefine(define.stream);
      if (hr == E_ABORT) return FALSE;
      if (FAILED(hr)) AfxThrowOleException(hr);
      text += define.Text();
      const int32_t end = static_cast<int32_t>(text.size());
      if (updatePositions)
        out.commits.push_back([id, file, start, end] {
          id->SetSourceFile(file);
          id->SetSourcePosition(start, end);
          id->SetDirty(FALSE);
        });
      text += "\r\n";
    }
  }
  for (CResourceItem* item : ResourceItems()) {
    RE_ISourceFile* source = item->GetSourceFile();
    // The same rule as for symbols, but here an item without a file goes to the script.
    if (source != file && !(source == nullptr && kind == FILE_SCRIPT)) continue;
    MemoryStream statements;
    const int32_t start = static_cast<int32_t>(text.size());
    HRESULT hr = item->WriteScript(statements.stream);
    if (hr == E_ABORT) return FALSE;
    if (FAILED(hr)) AfxThrowOleException(hr);
    text += statements.Text();
    const int32_t end = static_cast<int32_t>(text.size());
    // kNothingWritten passes the FAILED test above, so it is checked here: an item that wrote no
    // text must not be given a span. The others now stand in one piece, so their old records are
    // dropped with the commit.
    if (updatePositions && hr != kNothingWritten)
      out.commits.push_back([item, file, start, end] {
        item->SetSourceFile(file);
        item->SetSourcePosition(start, end);
        item->SetSourceRecords(nullptr);
        item->SetModified(FALSE);
      });
    text += "\r\n";
  }
  text += "\r\n";
  return TRUE;
}

// The commits run only after the replacement has succeeded. After a failure the items and symbols
// still carry the offsets and modified flags that belong to the old text, and the save can be
// tried again.
BOOL CMultiDocument::WriteFilesTogether(std::vector<FileText>& files) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> contents;
  for (FileText& f : files) contents.emplace_back(f.path, std::vector<uint8_t>(f.text.begin(), f.text.end()));
  auto r = ReplaceFilesSafely(contents);
  if (!r) {
    CString text(r.error().message.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  for (FileText& f : files)
    for (auto& commit : f.commits) commit();
  return TRUE;
}

// Works in two ways. For a script document with both main files, the document's own source files
// are renamed to the new path and its offsets updated. Otherwise temporary source files serve as
// targets, update stays FALSE, and the document's items and symbols keep their state.
BOOL CMultiDocument::WriteScriptFiles(LPCTSTR pathIn) {
  const std::string path = AbsolutePath(pathIn);
  RE_ISourceFile* script = nullptr;
  RE_ISourceFile* header = nullptr;
  RE_ISourceFileList* list = nullptr;
  BOOL update = FALSE;
  if (m_nFileKind == kKindScript && m_pSourceFiles && m_pMainScript && m_pMainHeader) {
    // The pending removals refer to the text being replaced.
    m_mapEdits.clear();
    m_pendingRemovals.clear();
    script = m_pMainScript;
    header = m_pMainHeader;
    list = m_pSourceFiles;
    // Extra references, so that the releases at the end are the same whichever way the files were
    // obtained.
    script->AddRef();
    header->AddRef();
    list->AddRef();
    update = TRUE;
  } else {
    RE_CreateSourceFileList(&list);
    if (list) {
      RE_CreateSourceFile(list, path.c_str(), FALSE, FALSE, &script);
      RE_CreateSourceFile(list, AbsolutePath("resource.k").c_str(), FALSE, FALSE, &header);
      // Ours beside the list's.
      if (script) script->AddRef();
      if (header) header->AddRef();
    }
  }
  BOOL ok = script && header;
  std::vector<FileText> files(2);
  std::string oldScript, oldHeader;
  if (ok && update) {
    // Named only when the write succeeds.
    oldScript = SourceFileName(script);
    oldHeader = SourceFileName(header);
    // The rename has to come before the text is made, because MakeSourceFileText takes the output
    // path, and the name in the include line, from the source files.
    script->SetFileName(path.c_str());
    header->SetFileName((DirectoryPart(path) + "resource.k").c_str());
  }
  try {
    ok = ok && MakeSourceFileText(script, header, update, FILE_SCRIPT, files[0]);
    // No header is passed here, since the header does not include itself.
    ok = ok && MakeSourceFileText(header, nullptr, update, FILE_HEADER, files[1]);
  } catch (CException* e) {
    ReportSaveLoadException(path.c_str(), e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
    ok = FALSE;
  }
  ok = ok && WriteFilesTogether(files);
  if (update && !ok) {
    // Without the old names back, the next save in place would look for its text at a path that
    // was never written.
    script->SetFileName(oldScript.c_str());
    header->SetFileName(oldHeader.c_str());
  }
  if (ok && update) {
    m_pIDDictionary->SetModified(FALSE);
    m_bStyleNamesDefined = TRUE;  // the banner includes the system header
  }
  if (script) script->Release();
  if (header) header->Release();
  if (list) {
    // Only the temporary list lets go of its files. The document's own list must keep them, as
    // items and symbols refer to them.
    if (!update) list->ReleaseAll();
    list->Release();
  }
  return ok;
}

// Makes one file anew from the items and symbols that belong to it, for when there is no text left
// to patch. The main script also gets its include of the main header. Items and symbols without a
// file are not picked up here.
BOOL CMultiDocument::RewriteSourceFile(RE_ISourceFile* file) {
  std::vector<FileText> files(1);
  try {
    if (!MakeSourceFileText(file, file == m_pMainScript ? m_pMainHeader : nullptr, TRUE, FILE_ANY, files[0]))
      return FALSE;
  } catch (CException* e) {
    ReportSaveLoadException(SourceFileName(file).c_str(), e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
    return FALSE;
  }
  return WriteFilesTogether(files);
}

BOOL CMultiDocument::SaveScript(LPCTSTR path) {
  m_nFileCounter = 1;
  BOOL ok;
  // Patching needs the text that the stored offsets refer to, which is the file already open. Any
  // other path gets newly made files.
  if (m_nFileKind == kKindScript && !GetPathName().IsEmpty() && GetPathName().CompareNoCase(path) == 0 && m_pSourceFiles) {
    ok = UpdateScriptFiles();
  } else {
    // (The document's folder, where external files are looked for, follows its path.)
    ok = WriteScriptFiles(path);
  }
  App()->ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
  return ok;
}

// ---- A script's resources as a binary file ----

BOOL CMultiDocument::SaveScriptAsRes(LPCTSTR path) {
  // Works on a separate CResFile. The method itself changes neither the source spans nor the
  // pending removals, so the script can still be saved in place afterwards.
  CResFile out;
  out.Set32(IsWin32() != FALSE);
  if (!GiveResources(out)) return FALSE;
  auto r = out.OpenForWrite(path);
  if (r) r = out.Save();
  if (!r) {
    AfxMessageBox(CString(r.error().message.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

// ---- Patching in place ----

CScriptEditList& CMultiDocument::EditListOf(RE_ISourceFile* file) {
  // One list per file, made on first use. The unique_ptr keeps the list where it is while
  // m_mapEdits grows, so the returned reference holds until the map is cleared.
  for (auto& [f, list] : m_mapEdits)
    if (f == file) return *list;
  m_mapEdits.emplace_back(file, std::make_unique<CScriptEditList>());
  return *m_mapEdits.back().second;
}

// For a script this only queues the item's text for removal; the file changes when
// UpdateScriptFiles runs. An item that has no known position was never written and queues nothing
// for its main span.
void CMultiDocument::DeleteResource(CResourceItem* item, UINT nameId) {
  if (!item) return;
  if (m_nFileKind == kKindScript) {
    int32_t start = 0, end = 0;
    item->GetSourcePosition(&start, &end);
    if (item->GetSourceFile() && start != kUnknownPosition)
      m_pendingRemovals.push_back({item->GetSourceFile(), static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    // Its further spans (a later STRINGTABLE statement, a DLGINIT block) go with it, or the next
    // load would bring their data back.
    if (RE_IRecordList* records = item->GetSourceRecords()) {
      for (int position = 1; position <= records->GetCount(); ++position) {
        // Positions count from 1. GetNext gets a copy because it takes the position by address and
        // may change it, which would upset the loop. The values read back are the file index in b
        // and the span in c and d.
        int at = position, a = 0, b = 0, c = 0, d = 0;
        records->GetNext(&at, &a, &b, &c, &d);  // the last one answers "no more" with its record
        RE_ISourceFile* file = nullptr;
        if (SUCCEEDED(m_pSourceFiles->GetAt(&file, b)) && file)
          m_pendingRemovals.push_back({file, static_cast<uint32_t>(c), static_cast<uint32_t>(d)});
      }
    }
  }
  // Must come before RemoveResource, which deletes the item.
  RecordDelete(item, nameId);
  RemoveResource(item);
}

// The order matters: the browser views are told first so that they can let go of the item, then an
// active in-place editor is closed without saving, and only then is the item deleted.
void CMultiDocument::RemoveResource(CResourceItem* item) {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (auto* browser = DYNAMIC_DOWNCAST(CBrowserView, view)) browser->OnItemRemoved(item);
  }
  if (item->IsInPlaceActive()) item->Close(OLECLOSE_NOSAVE);
  item->Delete();
  SetModifiedFlag(TRUE);
  UpdateAllViews(nullptr);
}

// Finds the offset for a new definition in a script, so that it stands before the statements that
// may use it. Gives kNoText when the file has no placed statement, or when the first one starts
// beyond the end of the text, as can happen with the empty text passed for an unreadable file.
uint32_t CMultiDocument::NewDefinePosition(RE_ISourceFile* file, const std::string& text) const {
  // The first statement of the file: its own span or one of an item's further spans.
  uint32_t first = kNoText;
  for (CResourceItem* item : ResourceItems()) {
    int32_t start = 0, end = 0;
    item->GetSourcePosition(&start, &end);
    if (item->GetSourceFile() == file && start >= 0 && start != kUnknownPosition)
      first = std::min(first, static_cast<uint32_t>(start));
    if (RE_IRecordList* records = item->GetSourceRecords()) {
      for (int position = 1; position <= records->GetCount(); ++position) {
        int at = position, a = 0, b = 0, c = 0, d = 0;
        records->GetNext(&at, &a, &b, &c, &d);
        RE_ISourceFile* recordFile = nullptr;
        if (SUCCEEDED(m_pSourceFiles->GetAt(&recordFile, b)) && recordFile == file && c >= 0)
          first = std::min(first, static_cast<uint32_t>(c));
      }
    }
  }
  if (first == kNoText || first > text.size()) return kNoText;
  // The start of its line (a comment or blanks may come before the statement on it).
  uint32_t at = first;
  while (at > 0 && text[at - 1] != '\n') --at;
  // After the last definition of the file before it, with the others.
  const uint32_t lineStart = at;
  // Stays at lineStart, the line of the first statement, unless a definition ending before that
  // line is found.
  uint32_t after = 0;
  bool placed = false;
  RE_POSITION pos = m_pIDDictionary->GetHeadPosition();
  while (pos) {
    RE_IResourceID* id = m_pIDDictionary->GetNext(&pos);
    if (!id || id->GetKind() != RE_IDKIND_SYMBOL || id->GetSourceFile() != file) continue;
    int start = 0, end = 0;
    id->GetSourcePosition(&start, &end);
    // Definitions without a usable span are passed over, and so are those ending after lineStart,
    // since following them would put the new symbol behind the first statement.
    if (start < 0 || start == kUnknownPosition || end < start || static_cast<uint32_t>(end) > lineStart) continue;
    // Moves on to the next line. If a definition ends at 120, its newline is at 121 and lineStart
    // is 200, then next is 122. The minimum keeps the result from passing the first statement.
    const size_t lineEnd = text.find('\n', static_cast<size_t>(end));
    const uint32_t next = lineEnd == std::string::npos ? lineStart : std::min(lineStart, static_cast<uint32_t>(lineEnd + 1));
    after = std::max(after, next);
    placed = true;
  }
  return placed ? after : lineStart;
}

// Collects edits for each file first, as replacements, deletions and moves at the old offsets,
// then applies them file by file. Each edit carries an object and a flag telling the callbacks
// what it is: 0 for a symbol, 1 for an item, 2 for plain text.
BOOL CMultiDocument::UpdateScriptFiles() {
  m_mapEdits.clear();
  // A script read without the style names defined gets the system header that defines them
  // before the statements an editor writes now (the editors write the names, not numbers).
  static const std::string kPlainInclude = "#include <windows.h>\r\n#include <ver.h>\r\n";
  // Static because the edit list is given only the address of the string and uses it later, in
  // Apply.
  static const std::string kLibraryInclude = "#include <afxres.h>\r\n#include <ver.h>\r\n";
  // Menus, dialogs, accelerator tables and version information are the statements written with
  // those names (flags, styles, virtual keys, version constants); data and string tables are not.
  auto usesSystemNames = [](CResourceItem* item) {
    const RU_CNameOrOrdinal& type = item->GetResourceType()->GetType();
    // A type given by name is not one of the standard types, so its number must not be compared.
    if (type.HasName()) return false;
    const int ordinal = type.GetOrdinal();
    return ordinal == 4 || ordinal == 5 || ordinal == 9 || ordinal == 16;
  };
  // Only modified items matter, since the text of the others stays as the user wrote it. The span
  // 0 to 0 inserts at the very start of the main script and replaces nothing.
  bool addInclude = false;
  if (!m_bStyleNamesDefined && m_pMainScript)
    for (CResourceItem* item : ResourceItems())
      if (item->IsModified() && item->GetResourceType() && usesSystemNames(item)) addInclude = true;
  if (addInclude)
    EditListOf(m_pMainScript)
        .AddReplace(0, 0, const_cast<std::string*>(m_bMfcSupport ? &kLibraryInclude : &kPlainInclude), 2);
  for (const PendingRemoval& r : m_pendingRemovals) EditListOf(r.file).AddDelete(r.start, r.end);
  // The texts of the scripts that take new symbols, read once.
  std::vector<std::pair<RE_ISourceFile*, std::string>> scriptTexts;
  // Symbols: changed ones replace their text, clean ones only move.
  if (m_pIDDictionary) {
    RE_POSITION pos = m_pIDDictionary->GetHeadPosition();
    while (pos) {
      RE_IResourceID* id = m_pIDDictionary->GetNext(&pos);
      if (!id || id->GetKind() != RE_IDKIND_SYMBOL || id->IsPredefined() == S_OK) continue;
      RE_ISourceFile* file = id->GetSourceFile();
      // A symbol that has no file yet goes to the main header; without one it is skipped.
      if (!file) file = m_pMainHeader;
      if (!file) continue;
      // A dirty symbol has its span replaced by a new definition. A clean one with a known span is
      // still listed, as a move, because edits before it in the file shift its offsets.
      int start = 0, end = 0;
      id->GetSourcePosition(&start, &end);
      if (id->IsDirty() == S_OK && start == kUnknownPosition && !IsHeaderFileName(SourceFileName(file))) {
        // A new symbol of a script goes before the statements that use it, not at the file's end.
        auto known = std::find_if(scriptTexts.begin(), scriptTexts.end(), [file](auto& t) { return t.first == file; });
        if (known == scriptTexts.end()) {
          auto bytes = ReadWholeFile(SourceFileName(file));
          // An unreadable file is remembered as empty text, so it is not read again for each new
          // symbol.
          scriptTexts.emplace_back(file, bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
          known = scriptTexts.end() - 1;
        }
        const uint32_t at = NewDefinePosition(file, known->second);
        // Equal start and end make this an insertion. Several new symbols may share one offset, as
        // their positions are only set by the commits.
        EditListOf(file).AddReplace(at, at, id, 0);
      } else if (id->IsDirty() == S_OK)
        EditListOf(file).AddReplace(static_cast<uint32_t>(start), static_cast<uint32_t>(end), id, 0);
      else if (start != kUnknownPosition && end != kUnknownPosition && start >= 0)
        EditListOf(file).AddMove(static_cast<uint32_t>(start), static_cast<uint32_t>(end), id, 0);
    }
  }
  for (CResourceItem* item : ResourceItems()) {
    const BOOL modified = item->IsModified();
    if (RE_IRecordList* records = item->GetSourceRecords()) {
      for (int position = 1; position <= records->GetCount(); ++position) {
        int at = position, a = 0, b = 0, c = 0, d = 0;
        records->GetNext(&at, &a, &b, &c, &d);  // the last one answers "no more" with its record
        RE_ISourceFile* file = nullptr;
        if (FAILED(m_pSourceFiles->GetAt(&file, b)) || !file) continue;
        // A modified item is written again in one piece at its main span, so its further spans are
        // deleted; left in place they would define the same data twice. Those of an unmodified
        // item only have their offsets adjusted.
        if (modified) EditListOf(file).AddDelete(static_cast<uint32_t>(c), static_cast<uint32_t>(d));
        else EditListOf(file).AddRecordMove(static_cast<uint32_t>(c), static_cast<uint32_t>(d), records, position);
      }
    }
    RE_ISourceFile* file = item->GetSourceFile();
    if (!file) file = m_pMainScript;
    if (!file) continue;
    int32_t start = 0, end = 0;
    // A new item has no known position but is modified, so it is passed on as a replacement with
    // kUnknownPosition at both ends. An unmodified item is listed only when it has a span to move.
    item->GetSourcePosition(&start, &end);
    if (modified)
      EditListOf(file).AddReplace(static_cast<uint32_t>(start), static_cast<uint32_t>(end), item, 1);
    else if (start != kUnknownPosition && end != kUnknownPosition)
      EditListOf(file).AddMove(static_cast<uint32_t>(start), static_cast<uint32_t>(end), item, 1);
  }

  // Appends the new text of one edit to out, the file's text as built so far, so the size of out
  // is the new offset. Offsets and flags are changed only through commits, because the file may
  // still fail to be written.
  auto write = [](std::string& out, void* object, int flag, CScriptEditList::Commits& commits) -> HRESULT {
    MemoryStream text;
    const int32_t start = static_cast<int32_t>(out.size());
    if (flag == 2) {
      out += *static_cast<const std::string*>(object);
      return S_OK;
    }
    if (flag == 0) {
      auto* id = static_cast<RE_IResourceID*>(object);
      int oldStart = 0, oldEnd = 0;
      id->GetSourcePosition(&oldStart, &oldEnd);
      HRESULT hr = id->WriteDefine(text.stream);
      if (FAILED(hr)) return hr;
      out += text.Text();
      const int32_t end = static_cast<int32_t>(out.size());
      commits.push_back([id, start, end] {
        id->SetSourcePosition(start, end);
        id->SetDirty(FALSE);
      });
      // A definition that replaces an old one finds the old line break still standing after the
      // span. A new one has none and needs its own.
      if (oldStart == kUnknownPosition) out += "\r\n";
      return S_OK;
    }
    auto* item = static_cast<CResourceItem*>(object);
    int32_t oldStart = 0, oldEnd = 0;
    item->GetSourcePosition(&oldStart, &oldEnd);
    HRESULT hr = item->WriteScript(text.stream);
    // Returned before anything is added to out, so that the edit list sees the result and no
    // commit gives the item a span.
    if (FAILED(hr) || hr == kNothingWritten) return hr;
    out += text.Text();
    const int32_t end = static_cast<int32_t>(out.size());
    commits.push_back([item, start, end] {
      item->SetSourcePosition(start, end);
      item->SetSourceRecords(nullptr);
      item->SetModified(FALSE);
    });
    if (oldStart == kUnknownPosition) out += "\r\n";
    return S_OK;
  };
  // Shifts both ends by the same distance and so keeps the length. A span of 100 to 140 moved to
  // 130 ends at 140 - (100 - 130) = 170.
  auto move = [](uint32_t newStart, void* object, int flag) -> HRESULT {
    int start = 0, end = 0;
    if (flag == 0) {
      auto* id = static_cast<RE_IResourceID*>(object);
      id->GetSourcePosition(&start, &end);
      id->SetSourcePosition(static_cast<int>(newStart), end - (start - static_cast<int>(newStart)));
    } else {
      auto* item = static_cast<CResourceItem*>(object);
      int32_t s = 0, e = 0;
      item->GetSourcePosition(&s, &e);
      item->SetSourcePosition(static_cast<int32_t>(newStart), e - (s - static_cast<int32_t>(newStart)));
    }
    return S_OK;
  };
  auto report = [](UINT id, const std::string& file) { AfxMessageBox(Message(id, file), MB_OK | MB_ICONSTOP); };

  BOOL ok = TRUE;
  for (auto& [file, list] : m_mapEdits) {
    const std::string name = SourceFileName(file);
    HRESULT hr = list->Apply(name, write, move, report);
    if (SUCCEEDED(hr)) continue;
    // For this result the file is made anew from the document, and if that works the loop goes on
    // with the next file. The two codes tested below add no message here but still end the save as
    // failed.
    if (hr == static_cast<HRESULT>(0x80070003)) {
      AfxMessageBox(Message(IDS_SCRIPT_FILE_DELETED, name), MB_OK | MB_ICONSTOP);
      if (RewriteSourceFile(file)) continue;
    } else if (hr != static_cast<HRESULT>(0x80070002) && hr != E_ABORT) {
      AfxMessageBox(Message(IDS_SCRIPT_DISK_ERROR, name), MB_OK | MB_ICONSTOP);
    }
    ok = FALSE;
    break;
  }
  // The lists hold bare pointers to items and symbols, which may be deleted before the next save.
  m_mapEdits.clear();
  if (ok) m_pendingRemovals.clear();
  // Set only once the include is in the file. Otherwise the next save would insert it a second
  // time.
  if (ok && addInclude) m_bStyleNamesDefined = TRUE;
  if (ok && m_pIDDictionary) m_pIDDictionary->SetModified(FALSE);
  return ok;
}

}  // namespace atelier
