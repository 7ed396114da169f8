// Resource scripts read through the resource compiler library (see atelier/scriptfile.h).
#include "atelier/scriptfile.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

#include "editoriface.h"

namespace atelier {

namespace {

// One of the style names of <windows.h>: where it is defined, the others are too.
constexpr char kStyleNameProbe[] = "WS_VISIBLE";

// The cast to unsigned char matters for letters above 127: toupper has no defined result for
// negative values other than EOF.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits at semicolons, trims blanks and tabs, and drops tokens left empty: " A=1 ;; B" gives
// "A=1" and "B".
std::vector<std::string> SplitTokens(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(at, end - at);
    size_t b = token.find_first_not_of(" \t");
    size_t e = token.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(token.substr(b, e - b + 1));
    at = end + 1;
  }
  return out;
}

// Leading blanks skipped, cut at the first blank and at `limit` characters.
std::string Normalise(const char* text, size_t limit) {
  if (!text) return {};
  while (*text == ' ' || *text == '\t') ++text;
  std::string s;
  while (*text && *text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && s.size() < limit) s += *text++;
  return s;
}

// Three cases: no name gives a plain number, a string ID gives a name without a number, and
// anything else is a symbol that keeps both its name and its value.
RU_CNameOrOrdinal FromNameOrId(const NAMEORID& v) {
  if (!v.lpszName) return RU_CNameOrOrdinal(static_cast<int>(v.nID));
  if (v.bIsStringID) return RU_CNameOrOrdinal::Named(v.lpszName);
  RU_CNameOrOrdinal s;
  s.SetSymbol(v.lpszName, static_cast<int>(v.nID));
  return s;
}

// The shell's editor interface: one per compile, forwarding to the script file.
class CShellEditorInterface final : public IEditorInterface {
 public:
  // The script pointer is borrowed; RunCompiler creates this object for one compile and destroys
  // it before returning.
  explicit CShellEditorInterface(CScriptResourceFile* script) : m_pScript(script) {}
  ~CShellEditorInterface() = default;

  // The handles are locked only for the duration of the OnResource call, so whatever must outlive
  // it has to be copied there. If there is no data or the lock fails, the size goes on as 0 along
  // with a null pointer, so the two always agree.
  void OnResourceCompiled(const NAMEORID& type, const NAMEORID& name, void* data, ULONG dataSize, USHORT memoryFlags,
                          void* symbols, ULONG symbolCount, RESOURCEPOSITION* pos) override {
    const void* bytes = dataSize && data ? GlobalLock(static_cast<HGLOBAL>(data)) : nullptr;
    const void* names = symbolCount && symbols ? GlobalLock(static_cast<HGLOBAL>(symbols)) : nullptr;
    m_pScript->OnResource(FromNameOrId(type), FromNameOrId(name), bytes, bytes ? dataSize : 0, memoryFlags, names,
                          names ? symbolCount : 0, pos ? pos->lpszFileName : nullptr, pos ? pos->dwStart : 0,
                          pos ? pos->dwEnd : 0, pos ? pos->lpszReferencedFile : nullptr);
    if (names) GlobalUnlock(static_cast<HGLOBAL>(symbols));
    if (bytes) GlobalUnlock(static_cast<HGLOBAL>(data));
  }
  void OnDefine(char* name, char* value, RESOURCEPOSITION* pos) override {
    m_pScript->OnDefine(name, value, pos ? pos->lpszFileName : nullptr, pos ? pos->dwStart : 0, pos ? pos->dwEnd : 0,
                        pos && pos->isRO);
  }
  void PreCompile() override { m_pScript->PreCompile(); }
  void PostCompile() override {}
  int ReportProgress(LONG line) override {
    // Only the low 16 bits are passed on as the line number.
    m_pScript->OnProgress(line & 0xFFFF);
    return 0;
  }
  void ReportOutput(char*) override {}
  void ReportMessage(tToolMsg* msg) override {
    // Messages of other kinds are dropped here, so they neither stop the compile nor set the
    // script's error state.
    if (msg && (msg->msgType == eMsgError || msg->msgType == eMsgFatalError))
      m_pScript->OnError(msg->msgType, msg->msgText, msg->fileName, msg->lineNumber);
  }
  void ReportTarget(char*) override {}
  void ReportFile(char* name, int) override {
    if (name) m_pScript->OnFile(name);
  }
  void ReportActivity(tToolData*) override {}

 private:
  CScriptResourceFile* m_pScript;
};

// The report table every compile passes: version 2, everything else zero.
tToolCallbacks g_callbacks;

// The next line whose progress is shown, shared by every compile.
LONG g_nextProgressLine = 0;

}  // namespace

// Builds the argument vector, with the library's name in the place of a program name and the
// script last. Defines "A;B=1" become -DA and -DB=1. Each path is an element of its own, so blanks
// inside it need no quoting.
std::vector<std::string> CompilerArguments(const std::string& output, bool is32, const std::string& defines,
                                           const std::string& includePath, const std::string& script) {
  std::vector<std::string> args{"kiln.DLL", "-o" + output};
  if (is32) args.push_back("-32");
  for (const std::string& d : SplitTokens(defines)) args.push_back("-D" + d);
  for (const std::string& i : SplitTokens(includePath)) args.push_back("-I" + i);
  args.push_back(script);
  return args;
}

// Reserves a name by creating an empty file and leaving it on disk; the caller deletes it. Returns
// an empty string when no file could be created.
std::string CreateCompilerOutput(const std::string& folder) {
  std::string base = folder.empty() ? std::string(".") : folder;
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  // The C library's rule: the prefix, a counter in base 26, ".tmp"; the first name that can be
  // created anew.
  DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 8);
  for (unsigned attempt = 0; attempt < 2000; ++attempt) {
    // Four letters, least significant last: 27 gives "aabb". The modulus wraps the counter so that
    // it always fits them.
    unsigned n = (seed + attempt) % (26u * 26u * 26u * 26u);
    char counter[5] = {};
    for (int i = 3; i >= 0; --i) {
      counter[i] = static_cast<char>('a' + n % 26);
      n /= 26;
    }
    std::string name = base + "RES" + counter + ".tmp";
    // CREATE_NEW makes the test for existence and the creation one step, so two processes cannot
    // both obtain the same name.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return name;
    }
    // Only a name already taken is worth another attempt; other failures, such as a folder that
    // cannot be written, end the search.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}

// The colon counts as a separator too, so "C:a.rc" gives "a.rc".
std::string FileNamePart(const std::string& path) {
  size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Goes by the text after the last dot, in either case. OnFile uses the answer to decide whether a
// file is a candidate for symbols or for resources.
bool IsHeaderFileName(const std::string& path) {
  std::string name = FileNamePart(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = Upper(name.substr(dot + 1));
  return ext == "H" || ext == "K" || ext == "RH";
}

// Compares the file name alone, so the folder it was found in plays no part.
bool IsSystemHeaderName(const std::string& path) {
  static const char* const kSystem[] = {"AFXRES.H", "WINRES.H", "WINDOWS.H", "VER.H", "DLGS.H", "WINVER.H", "QNDEFS.H"};
  std::string name = FileNamePart(path);
  for (const char* s : kSystem)
    if (EqualNoCase(name, s)) return true;
  return false;
}

// Compares full paths as text, without requiring the file to exist. The folder itself does not
// count as being inside it.
bool IsInFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  auto full = [](const std::string& p) {
    char buffer[MAX_PATH * 2] = "";
    const DWORD n = GetFullPathNameA(p.c_str(), sizeof buffer, buffer, nullptr);
    // When the buffer is too small the function returns the size it needs, which is why n is
    // checked against the buffer too. On failure the path is compared as given.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : p;
  };
  std::string dir = full(folder);
  // The closing separator keeps "C:\inc" from matching "C:\include\a.h".
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  const std::string file = full(path);
  return file.size() > dir.size() && EqualNoCase(file.substr(0, dir.size()), dir);
}

// Accepts a whole decimal, octal or hexadecimal literal with an optional sign: "010" gives 8,
// "0x10" gives 16, while "08", "0x" and "10L" are refused. *value is written only on success.
bool ParseIntegerLiteral(const std::string& text, LONG* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  int base = 10;
  if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
    if (i >= text.size()) return false;
  } else if (text[i] == '0') {
    base = 8;
  }
  unsigned long long v = 0;
  for (; i < text.size(); ++i) {
    int c = static_cast<unsigned char>(text[i]);
    // 99 lies above every base, so any character that is not a digit fails the next test.
    int d = std::isdigit(c) ? c - '0' : std::isxdigit(c) ? std::toupper(c) - 'A' + 10 : 99;
    if (d >= base) return false;
    v = v * base + d;
    // Checked after each digit, so v cannot outgrow 64 bits however long the text is. Values up to
    // 0xFFFFFFFF pass and keep their bits: 0xFFFFFFFF is stored as -1, the same as "-1".
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<LONG>(negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v));
  return true;
}

// Copies the name and frees the COM allocation, so callers have nothing to release. A null file or
// a failed call gives an empty string.
std::string SourceFileName(RE_ISourceFile* file) {
  std::string out;
  char* name = nullptr;
  if (file && SUCCEEDED(file->GetFileName(&name)) && name) out = name;
  if (name) CoTaskMemFree(name);
  return out;
}

// ---- The script file ----

CScriptResourceFile::CScriptResourceFile(ScriptLoadHost& host, const ScriptSettings& settings,
                                         RE_IResourceIDDictionary* dictionary, RE_ISourceFileList* allFiles,
                                         bool symbolsOnly)
    : host_(host), settings_(settings), dictionary_(dictionary), symbolsOnly_(symbolsOnly) {
  is32_ = settings.is32;
  SetSymbolsOnly(symbolsOnly);
  if (dictionary_) dictionary_->AddRef();
  // With symbols only, no file lists are made. Code that uses them must return earlier in that
  // mode or test for null.
  if (!symbolsOnly_) {
    allFiles_ = allFiles;
    if (allFiles_) allFiles_->AddRef();
    RE_CreateSourceFileList(&scripts_);
    RE_CreateSourceFileList(&headers_);
  }
}

CScriptResourceFile::~CScriptResourceFile() {
  if (scripts_) {
    // ReleaseAll gives up the references held on the member files; Release then gives up the list
    // itself.
    scripts_->ReleaseAll();
    scripts_->Release();
  }
  if (headers_) {
    headers_->ReleaseAll();
    headers_->Release();
  }
  if (mainFile_) mainFile_->Release();
  if (allFiles_) allFiles_->Release();
  if (dictionary_) dictionary_->Release();
}

void CScriptResourceFile::SetPathName(const std::string& path) {
  path_ = path.substr(0, 260);
  // Without a document list there is nothing to register, and only the path given to the compiler
  // is set.
  if (symbolsOnly_ || !allFiles_) return;
  if (mainFile_) mainFile_->Release();
  mainFile_ = nullptr;
  // Lists own one reference per member: the document's list the one the file is made with.
  RE_CreateSourceFile(allFiles_, path_.c_str(), FALSE, FALSE, &mainFile_);
  if (mainFile_) {
    mainFile_->AddRef();  // ours
    // This reference belongs to the scripts_ list, which receives the file on the next line. That
    // makes three holders: the document's list, mainFile_ and scripts_.
    mainFile_->AddRef();
    scripts_->Add(mainFile_);
  }
}

pf::Result<void> CScriptResourceFile::OpenForRead(const std::string& path) {
  // A path set earlier is kept, and RunCompiler compiles path_, so this argument names the script
  // only when none has been set.
  if (path_.empty()) SetPathName(path);
  return OpenForWrite(path);
}

// Loads the compiler library, runs it on path_ and unloads it. The results arrive during doCompile
// through the editor interface, which calls OnFile, OnDefine, OnResource and OnError. True means
// that the compiler ran, not that the script compiled; for that, callers look at error_.
bool CScriptResourceFile::RunCompiler() {
  HMODULE library = LoadLibraryA(settings_.compilerPath.c_str());
  if (!library) return false;
  // The compiler is given a file to write to, but nothing here reads it; it is deleted once the
  // library is unloaded.
  std::string output = CreateCompilerOutput(".");
  bool ran = false;
  auto setEditor = reinterpret_cast<tSetEditorInterfaceProc>(GetProcAddress(library, "SETEDITORINTERFACE"));
  auto setCallbacks = reinterpret_cast<tSetCallbacksProc>(GetProcAddress(library, "SETCALLBACKS"));
  auto doCompile = reinterpret_cast<tDoCompileProc>(GetProcAddress(library, "DOCOMPILE"));
  if (setEditor && setCallbacks && doCompile && !output.empty()) {
    g_callbacks = tToolCallbacks{};
    g_callbacks.version = 2;
    lastArguments_ = CompilerArguments(output, settings_.is32, settings_.defines, settings_.includePath, path_);
    auto editor = std::make_unique<CShellEditorInterface>(this);
    // interface_ is set only while a compile runs. The callbacks test it, and the function
    // pointers in it, before asking the compiler anything.
    interface_ = editor.get();
    setEditor(editor.get());
    setCallbacks(&g_callbacks);
    std::vector<char*> argv;
    // The compiler takes writable char pointers, so it gets copies and lastArguments_ stays as
    // built. The closing null is not counted in the argument count.
    for (const std::string& a : lastArguments_) argv.push_back(strdup(a.c_str()));
    argv.push_back(nullptr);
    doCompile(static_cast<int>(lastArguments_.size()), argv.data());
    for (size_t i = lastArguments_.size(); i-- > 0;) free(argv[i]);
    interface_ = nullptr;
    ran = true;
  }
  FreeLibrary(library);
  if (!output.empty()) DeleteFileA(output.c_str());
  return ran;
}

// Resets the error state, compiles, then turns what the callbacks recorded into a result. A
// library that cannot be run, a failed compile and a script without a usable header are each
// handled separately.
pf::Result<void> CScriptResourceFile::ReadRaw() {
  error_ = false;
  if (!RunCompiler()) {
    host_.ShowMessage(IDS_SCRIPT_NO_COMPILER, {});
    return pf::MakeError("The resource compiler could not be loaded", static_cast<int>(E_ABORT));
  }
  // In this mode the error text goes back to the caller alone; the host is not told, and there are
  // no lists to tidy.
  if (symbolsOnly_) return error_ ? pf::MakeError(errorRecord_.text) : pf::Result<void>();
  if (error_) {
    // A failed compile leaves no candidates behind in either list; the document's own list is not
    // touched.
    scripts_->ReleaseAll();
    headers_->ReleaseAll();
    host_.ReportCompileError(errorRecord_);
    return pf::MakeError("Compile aborted");
  }
  // Read-only and system headers are not added to this list, so it can be empty even though the
  // script includes some. The main script then takes the header's place, and a target for new
  // symbols still exists.
  if (headers_->GetCount() == 0) {
    host_.ShowMessage(IDS_SCRIPT_NO_HEADER, path_);
    if (mainFile_) {
      // The list owns a reference for each member, so this one is for headers_.
      mainFile_->AddRef();
      headers_->Add(mainFile_);
    }
  }
  return {};
}

// Picks the files that take new resources and new symbols. Either answer stays null if its list is
// empty, and both do in symbols-only mode.
void CScriptResourceFile::ChooseTargetFiles(RE_ISourceFile** script, RE_ISourceFile** header) {
  *script = nullptr;
  *header = nullptr;
  if (!scripts_ || !headers_) return;
  // Answers the caller holds a reference to; the first of several until the user can choose.
  for (auto [list, out, prompt] : {std::tuple{scripts_, script, IDS_SCRIPT_SELECT_SCRIPT},
                                   std::tuple{headers_, header, IDS_SCRIPT_SELECT_HEADER}}) {
    list->ChooseFile(out, prompt);
    if (!*out && list->GetCount() > 0) list->GetAt(out, 0);
    // What the list hands out is borrowed; this reference is the caller's to release.
    if (*out) (*out)->AddRef();
  }
}

// Finds the source file for a path, creating and registering it on first sight. The pointer
// returned is borrowed. `readOnly` and `targets` count only when the file is created, so the first
// call to name a file settles its flag and whether it becomes a candidate.
RE_ISourceFile* CScriptResourceFile::LookUp(const std::string& path, bool readOnly, RE_ISourceFileList* targets,
                                            bool* system) {
  // Callbacks tend to name the same file many times in a row, so the last answer is kept and saves
  // walking the list again.
  if (lastValid_ && EqualNoCase(path, lastPath_)) {
    *system = lastSystem_;
    return lastFile_;
  }
  RE_ISourceFile* found = nullptr;
  bool isSystem = false;
  // Callbacks without a file name are put down to the main script.
  if (path.empty()) {
    found = mainFile_;
  } else {
    // A header counts as the system's by its name or by lying in the system folder.
    isSystem = IsSystemHeaderName(path) || IsInFolder(path, settings_.systemFolder);
    if (allFiles_) {
      RE_POSITION pos = allFiles_->GetHeadPosition();
      while (pos && !found) {
        RE_ISourceFile* f = allFiles_->GetNext(&pos);
        if (f && EqualNoCase(SourceFileName(f), path)) found = f;
      }
      if (!found) {
        RE_ISourceFile* made = nullptr;
        if (SUCCEEDED(RE_CreateSourceFile(allFiles_, path.c_str(), readOnly, FALSE, &made)) && made) {
          found = made;  // the document's list owns the reference it was made with
          // A file that cannot be written never takes new objects.
          if (!isSystem && !readOnly && targets) {
            made->AddRef();
            targets->Add(made);
          }
        }
      }
    }
  }
  // A null result is remembered too, so repeated calls with the same path do not retry the
  // creation.
  lastPath_ = path;
  lastFile_ = found;
  lastSystem_ = isSystem;
  lastValid_ = true;
  *system = isSystem;
  return found;
}

// Hands the predefined symbols to the compiler. "A=1" defines A as 1, "A" defines it with an empty
// value, and only the first equals sign divides, so "A=B=C" gives the value "B=C".
void CScriptResourceFile::PreCompile() {
  if (!interface_ || !interface_->AddSymbol) return;
  for (const std::string& entry : settings_.predefined) {
    size_t eq = entry.find('=');
    std::string name = entry.substr(0, eq), value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
    interface_->AddSymbol(name.data(), value.data());
  }
}

void CScriptResourceFile::OnFile(const char* name) {
  std::string path = name ? name : "";
  // Set before the symbols-only return because OnProgress shows this name in both modes.
  currentFile_ = FileNamePart(path);
  if (symbolsOnly_) return;
  RE_ISourceFileList* targets = IsHeaderFileName(path) ? headers_ : scripts_;
  // Read-only when it cannot be opened for writing (missing, or the read-only attribute).
  DWORD attributes = GetFileAttributesA(path.c_str());
  bool readOnly = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY);
  bool system = false;
  // Called for its effect: the file is created with the right read-only flag and joins the list of
  // candidates before later callbacks look it up.
  LookUp(path, readOnly, targets, &system);
}

// Turns a #define with a plain integer value into a symbol of the dictionary. Empty values,
// expressions and text are passed over without an error, since a header may hold many macros that
// are not identifiers.
void CScriptResourceFile::OnDefine(const char* rawName, const char* rawValue, const char* file, ULONG start,
                                   ULONG end, bool readOnly) {
  if (error_) return;
  // Noted before the filters below, so the name counts even if its value is not a plain integer.
  if (rawName && Normalise(rawName, 127) == kStyleNameProbe) namesSeen_ = true;
  // Both are cut at the first blank, so a value of "100 // first" is read as "100".
  std::string name = Normalise(rawName, 127), value = Normalise(rawValue, 19);
  if (name.empty() || value.empty()) return;
  LONG number = 0;
  if (!ParseIntegerLiteral(value, &number)) return;
  char hidden[] = "APSTUDIO_HIDDEN_SYMBOLS";
  // While the script has this symbol defined, the definitions that go by are left out of the
  // dictionary.
  if (interface_ && interface_->IsSymbolDefined && interface_->IsSymbolDefined(hidden)) return;
  RE_IResourceID* id = nullptr;
  if (symbolsOnly_) {
    // Symbols-only loading stores each one as predefined and records neither source file nor
    // position.
    id = dictionary_->FindOrAddPredefined(RE_IDKIND_SYMBOL, name.c_str(), number);
  } else {
    id = dictionary_->FindOrAdd(RE_IDKIND_SYMBOL, name.c_str(), number);
    if (!id) return;
    bool system = false;
    RE_ISourceFile* source = LookUp(file ? file : "", readOnly, headers_, &system);
    id->SetSourceFile(source);
    id->SetSourcePosition(static_cast<int>(start), static_cast<int>(end));
    char readOnlyBlock[] = "APSTUDIO_READONLY_SYMBOLS";
    // Symbols from system headers become both predefined and read-only; those from other files
    // that cannot be written become predefined only.
    if (system) {
      id->SetPredefined(TRUE);
      id->SetReadOnly(TRUE);
    } else if (readOnly || (source && source->IsReadOnly()) ||
               (interface_ && interface_->IsSymbolDefined && interface_->IsSymbolDefined(readOnlyBlock))) {
      // (The compiler never marks a span read-only: a header that cannot be written is known by
      // its source file, made when the compiler opened it.)
      id->SetPredefined(TRUE);
    }
  }
  if (!id) return;
  // The dictionary's answers are borrowed: it keeps its symbols.
  id->SetDirty(FALSE);
  id->SetAutoRelease(FALSE);
}

// Takes one compiled resource, settles its type, and stores it with the span of script text it
// came from, so that it can later be replaced in place. String tables and DLGINIT data need their
// own handling of spans.
void CScriptResourceFile::OnResource(const RU_CNameOrOrdinal& rawType, const RU_CNameOrOrdinal& name,
                                     const void* data, ULONG size, USHORT flags, const void* symbols,
                                     ULONG symbolCount, const char* file, ULONG start, ULONG end,
                                     const char* referencedFile) {
  if (error_ || symbolsOnly_) return;
  // Records, at the first resource, whether the style names were already defined at that point.
  // The compiler is asked if it can answer; otherwise what OnDefine has seen so far decides.
  if (!resourceSeen_) {
    resourceSeen_ = true;
    char probe[sizeof kStyleNameProbe];
    // IsSymbolDefined takes a writable pointer, so it gets a copy of the constant.
    std::memcpy(probe, kStyleNameProbe, sizeof probe);
    namesAtFirstResource_ = interface_ && interface_->IsSymbolDefined ? interface_->IsSymbolDefined(probe) != 0 : namesSeen_;
  }
  RU_CNameOrOrdinal type = rawType;
  // DLGINIT may arrive as a name; giving it its number lets the comparison at the end of this
  // method recognise it.
  if (type.HasName() && EqualNoCase(type.NameText(), "DLGINIT")) {
    type = RU_CNameOrOrdinal(240);
  } else if (type.IsSymbol()) {
    // A symbolic type becomes its number if the dictionary knows it, and otherwise stays a plain
    // name.
    if (RE_IResourceID* id = dictionary_->FindByName(type.NameText().c_str())) {
      type = RU_CNameOrOrdinal(static_cast<int>(id->GetValue()));
    } else {
      type = RU_CNameOrOrdinal::Named(type.NameText());
    }
  }
  std::string spanFile = file ? file : "";
  int32_t spanStart = static_cast<int32_t>(start), spanEnd = static_cast<int32_t>(end);
  bool system = false;
  if (type.IsEqual(RT_STRING_ID()) && !type.HasName()) {
    // A string resource of size 0 carries no strings, only the position of a statement. With
    // statements at 100 to 200 and 300 to 400, the first span is kept for the string table and the
    // second is added as a record.
    if (size == 0) {
      // One STRINGTABLE statement's span: the first is the string table's, the others records.
      if (stringsStart_ == -2) {
        stringsStart_ = spanStart;
        stringsEnd_ = spanEnd;
        stringsFile_ = spanFile;
      } else {
        CSourceRecord record;
        record.file = LookUp(spanFile, false, scripts_, &system);
        record.start = spanStart;
        record.end = spanEnd;
        AddStringTableRecord(record);
      }
      return;
    }
    // Strings are compiled into blocks that do not match single statements, so every block gets
    // the first statement's span. A start of -2 means that no statement has been seen, and the
    // position stays unknown.
    spanFile = stringsFile_;
    spanStart = stringsStart_ == -2 ? kUnknownPosition : stringsStart_;
    spanEnd = stringsStart_ == -2 ? kUnknownPosition : stringsEnd_;
  }
  RE_ISourceFile* source = LookUp(spanFile, false, scripts_, &system);
  // Null data is stored with size 0, whatever size was passed.
  auto added = AddFileEntry(type, name, static_cast<const uint8_t*>(data), data ? size : 0, flags);
  if (!added) return;
  CResourceEntry* e = added.value();
  e->sourceFile = source;
  e->startPos = spanStart;
  e->endPos = spanEnd;
  if (symbols && symbolCount) {
    // A u32 count, then the names one after another, each NUL-ended.
    const char* p = static_cast<const char*>(symbols);
    const char* q = p;
    // The block has no total length, so its end is found by stepping over each name and its NUL.
    for (ULONG i = 0; i < symbolCount; ++i) q += strlen(q) + 1;
    e->symbols.resize(4);
    // The count is stored low byte first: 258 becomes 02 01 00 00. For the two names "A" and "BC"
    // the whole block takes 4 + 5 = 9 bytes.
    for (int i = 0; i < 4; ++i) e->symbols[i] = static_cast<uint8_t>(symbolCount >> (8 * i));
    e->symbols.insert(e->symbols.end(), p, q);
  }
  // The name keeps its letters as the script has them: the script is written back with it, and a
  // file system that tells cases apart must still find the file.
  if (referencedFile && *referencedFile) e->referencedFile = referencedFile;
  // The span is also kept as a record, next to the entry's own start and end.
  if (type.IsEqual(DLGINIT_ID())) e->records.push_back(CSourceRecord{source, spanStart, spanEnd});
}

void CScriptResourceFile::OnProgress(LONG line) {
  if (line < 100) {
    g_nextProgressLine = line;
  } else if (line > g_nextProgressLine) {
    g_nextProgressLine = line + 100;
    char text[96];
    // The limit of 81 includes the closing NUL, so the status text is cut at 80 characters however
    // long the file name is.
    std::snprintf(text, 81, "File %s, line %ld", currentFile_.c_str(), static_cast<long>(line));
    host_.ShowStatus(text);
  }
}

// Keeps the first error only, since later ones often follow from it. Once error_ is set, OnDefine
// and OnResource ignore whatever the compiler still sends while it stops, and ReadRaw reports the
// record after the run.
void CScriptResourceFile::OnError(int type, const char* text, const char* file, long line) {
  if (error_) return;
  Halt();
  error_ = true;
  errorRecord_.captionId = type == eMsgFatalError ? IDS_SCRIPT_FATAL_ERROR : IDS_SCRIPT_ERROR;
  errorRecord_.text = text ? text : "";
  errorRecord_.file = file ? file : "";
  errorRecord_.line = line;
}

void CScriptResourceFile::Halt() {
  // Does nothing outside a compile, when interface_ is null, or when the compiler has supplied no
  // such function.
  if (interface_ && interface_->Halt) interface_->Halt();
}

}  // namespace atelier
