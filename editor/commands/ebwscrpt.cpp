// One macro: its names, file, source and compiled image (see ebwscrpt.h).
#include "ebwscrpt.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "browapp.h"
#include "dbgutil.h"
#include "ebwinit.h"
#include "prototbl.h"
#include "verbexec.h"
#include "yield.h"

namespace ebwscrpt_local {

constexpr char kScriptModule[] = "ebwscrpt";
// One flag for the whole program, not one per macro: Run sets it and refuses to start while it is
// set.
bool g_macroRunning = false;

int Box(const char* text, UINT type) {
  if (cBrowserApp* app = TheBrowserApp()) return app->DoMessageBox(text, type, 0);
  return MessageBoxA(nullptr, text, "", type);
}

// Numbers in macro files are stored low byte first: 0x0102 is written as 02 01.
void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Reads without a bounds check, so the caller must know that two bytes exist at this offset. The
// casts to uint8_t keep bytes from 0x80 up from being sign-extended.
uint32_t Get16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

// Reads until a successful read returns no bytes, which is the end of the file. A failed read
// gives false, and the output may then hold part of the file.
bool ReadAll(const std::string& path, std::string* out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out->clear();
  char buffer[8192];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got) out->append(buffer, got);
  CloseHandle(h);
  return ok;
}

// A movable global block holding a copy of `size` bytes, locked, as the kit takes image blocks.
void* GlobalCopy(const char* data, size_t size) {
  // A size of zero still allocates one byte, so an empty part gets a real block too. The locked
  // pointer is returned, not the handle, and Reset later gives it to the kit to free.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  void* p = h ? GlobalLock(h) : nullptr;
  if (p && size) memcpy(p, data, size);
  return p;
}

// The position in this list is the bit number in m_entryFlags, which is saved in macro files: main
// is bit 0 (value 1), OnBackupFile bit 4 (value 16). Reordering the names would change the meaning
// of stored flags, and the loops over the list count to 5.
const char* const kEntryNames[] = {"main", "OnStart", "OnExit", "OnNewProject", "OnBackupFile"};

}  // namespace ebwscrpt_local

bool IsMacroRunning() { return ebwscrpt_local::g_macroRunning; }
void SetMacroRunning(bool running) { ebwscrpt_local::g_macroRunning = running; }

cMacroScript::cMacroScript(const char* defaultName, const char* defaultFile)
    : m_defaultName(defaultName ? defaultName : "<Default>"), m_defaultFile(defaultFile ? defaultFile : "default.mac") {
  m_name = m_defaultName;
  m_fileName = m_defaultFile;
}

cMacroScript::~cMacroScript() { Reset(true); }

// Null brings back the default name and also clears the modified mark; a real name sets it, which
// is why Load clears the mark again after calling this.
void cMacroScript::SetName(const char* name) {
  m_name = name ? name : m_defaultName;
  m_nameIsDefault = name == nullptr;
  m_modified = name != nullptr;
}

void cMacroScript::SetFileName(const char* name) {
  m_fileName = name ? name : m_defaultFile;
  m_fileIsDefault = name == nullptr;
  m_modified = name != nullptr;
}

void cMacroScript::SetDirectory(const char* directory) {
  m_directory = directory ? directory : "";
  // The trailing backslash is dropped because RenameFile puts its own between directory and name.
  if (!m_directory.empty() && m_directory.back() == '\\') m_directory.pop_back();
}

// m_source keeps its terminating zero, so the text is cut at the first zero and returned without
// it.
std::string cMacroScript::Source() const {
  if (m_source.empty()) return {};
  return std::string(m_source.data(), strnlen(m_source.data(), m_source.size()));
}

// Drops the kit script first, then the image blocks it was created from. With freeSource false the
// source survives, so the macro can be compiled again. Names and entry flags are not touched, and
// m_valid goes back to true, so a caller that wants it false must set it afterwards.
void cMacroScript::Reset(bool freeSource) {
  if (m_script) KitCallVoid(kKitDestroyScript, m_script);
  m_script = 0;
  for (void* block : m_image.blocks)
    if (block) KitCallVoid(kKitFreePtr, block);
  m_image = ebSCRIPTIMAGE{};
  if (freeSource) m_source.clear();
  m_valid = true;
}

bool cMacroScript::CreateKitScript() {
  cScriptKitHolder* kit = TheScriptKit();
  if (!kit || !m_image.sizes[0]) return false;
  ebHSCRIPT script = 0;
  LONG r = KitCall<LONG>(kKitCreateScript, kit->GetInstance(), static_cast<const ebSCRIPTIMAGE*>(&m_image), &script);
  // KitCall also answers 0 when the entry is unbound; script is then still 0, so m_script remains
  // the real sign of success.
  m_script = r == 0 ? script : 0;
  // An image the kit refuses leaves the macro without one: it is not runnable.
  if (!m_script) Reset(false);
  return m_script != 0;
}

// The file starts with the format (2 bytes at 0), three image sizes (at 2, 6 and 10), the source
// size (at 14) and the name length (at 18), then the name from 20 on. Formats above 257 add four
// bytes of entry flags after the name. With loadBody false the method stops there, which is enough
// for names, flags and IsRunnable.
bool cMacroScript::Load(const char* directory, bool loadBody) {
  if (directory) SetDirectory(directory);
  std::string file;
  if (!ebwscrpt_local::ReadAll(Path(), &file) || file.size() < 20) return false;
  using ebwscrpt_local::Get16;
  using ebwscrpt_local::Get32;
  uint32_t format = Get16(file, 0);
  uint32_t sizes[3] = {Get32(file, 2), Get32(file, 6), Get32(file, 10)};
  uint32_t sourceSize = Get32(file, 14);
  if (sourceSize == 0) return false;
  // Sizes the file cannot hold are refused before anything is allocated.
  uint64_t total = static_cast<uint64_t>(sizes[0]) + sizes[1] + sizes[2] + sourceSize;
  if (total > file.size()) return false;
  // The old content goes only after the header has passed its checks; a file refused before this
  // point leaves the macro's content as it was.
  Reset(true);
  size_t at = 18;
  uint32_t nameLength = Get16(file, at);
  at += 2;
  if (at + nameLength > file.size()) return false;
  std::string name = file.substr(at, nameLength);
  at += nameLength;
  SetName(name.c_str());
  m_modified = false;
  m_bodyLoaded = loadBody;
  m_valid = format == kMacroFormat;
  // Remembered so that IsRunnable can answer before the body has been read.
  m_fileHasImage = sizes[0] != 0;
  if (format > 257) {
    if (at + 4 > file.size()) return false;
    m_entryFlags = Get32(file, at);
    at += 4;
  }
  if (!loadBody) return true;
  auto readImage = [&]() {
    // The check of the total left out header and name, so each part is checked again from its real
    // offset. In a file of 100 bytes whose name ends at 30, a source of 90 passes the first check
    // but fails this kind, as 30 + 90 is over 100.
    if (at + sizes[0] + sizes[1] + sizes[2] > file.size()) return false;
    m_image.kind = ebIMAGE_KIND;
    for (int i = 0; i < 3; ++i) {
      m_image.blocks[i] = ebwscrpt_local::GlobalCopy(file.data() + at, sizes[i]);
      m_image.sizes[i] = sizes[i];
      at += sizes[i];
    }
    return true;
  };
  auto readSource = [&]() {
    if (at + sourceSize > file.size()) return false;
    m_source.assign(file.data() + at, file.data() + at + sourceSize);
    at += sourceSize;
    // The text ends within its block whatever the file held.
    if (m_source.empty() || m_source.back() != 0) m_source.push_back(0);
    return true;
  };
  // Format 257 stores the image before the source, later formats the source first. The source must
  // be read in either case, so in format 257 an image that is refused is dropped and reading goes
  // on behind it.
  if (format == 257) {
    if (m_fileHasImage && (!readImage() || !CreateKitScript())) {
      Reset(false);
      // Has to follow Reset, which sets m_valid to true.
      m_valid = false;
    }
    if (!readSource()) return false;
  } else {
    if (!readSource()) return false;
    if (m_fileHasImage && m_valid && (!readImage() || !CreateKitScript())) Reset(false);
  }
  return true;
}

bool cMacroScript::Save(const char* directory, bool quiet) {
  if (!m_bodyLoaded) {
    // With neither the body loaded nor anything changed, the file on disk is already right.
    if (!m_modified) return true;
    // Load overwrites the name with the one in the file, so the changed name is held here and put
    // back afterwards. The body is read before the new directory is set, because the file is still
    // in the old one.
    std::string name = m_name;
    bool nameDefault = m_nameIsDefault;
    Load(nullptr, true);
    SetName(nameDefault ? nullptr : name.c_str());
  }
  if (directory) SetDirectory(directory);
  std::string path = Path();
  if (m_source.empty()) {
    DeleteFileA(path.c_str());
    if (!quiet) ebwscrpt_local::Box("Cannot save empty macros", MB_OK);
    return false;
  }
  std::string out;
  using ebwscrpt_local::Put16;
  using ebwscrpt_local::Put32;
  Put16(&out, kMacroFormat);
  // The first image size decides whether there is an image at all; if it is zero, three zeros are
  // written and the blocks are left out below. The order that follows is the one Load expects for
  // formats above 257.
  for (uint32_t size : m_image.sizes) Put32(&out, m_image.sizes[0] ? size : 0);
  Put32(&out, static_cast<uint32_t>(m_source.size()));
  Put16(&out, static_cast<uint32_t>(m_name.size()));
  out += m_name;
  Put32(&out, m_entryFlags);
  out.append(m_source.data(), m_source.size());
  if (m_image.sizes[0])
    for (int i = 0; i < 3; ++i) out.append(static_cast<const char*>(m_image.blocks[i]), m_image.sizes[i]);
  // Written beside the old file and renamed over it once complete: a failed save keeps the old
  // macro.
  std::string temp = path + ".new";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (!quiet) {
      char text[MAX_PATH + 32];
      snprintf(text, sizeof text, "Failed to open %s", path.c_str());
      ebwscrpt_local::Box(text, MB_OK | MB_ICONHAND);
    }
    return false;
  }
  DWORD put = 0;
  // A write that stores fewer bytes than asked counts as a failure too.
  bool ok = WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &put, nullptr) && put == out.size();
  // CloseHandle stands first so that the handle is closed even after a failed write. It must be
  // closed before the rename, since the file was opened without sharing.
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) {
    DeleteFileA(temp.c_str());
    if (!quiet) ebwscrpt_local::Box("Macro write failure", MB_OK | MB_ICONHAND);
    return false;
  }
  m_modified = false;
  return true;
}

// Before the body is loaded the answer comes from what the file header said, afterwards from the
// image in memory.
bool cMacroScript::IsRunnable() const {
  if (!m_bodyLoaded) return m_fileHasImage && m_valid;
  return m_image.sizes[0] != 0 && m_valid;
}

// Asks the kit about each known entry name and sets its bit when the image has it. A reply other
// than "no entry" or "bad image" counts as found, so an entry whose parameters differ from the
// signature is still flagged.
void cMacroScript::FindEntryFlags() {
  cScriptKitHolder* kit = TheScriptKit();
  m_entryFlags = 0;
  if (!kit || !m_image.sizes[0]) return;
  for (int i = 0; i < 5; ++i) {
    const char* name = ebwscrpt_local::kEntryNames[i];
    const char* sig = i == 0 ? "" : EntryPointSignature(name);
    if (!sig) continue;
    // Each parameter takes six bytes with its type in front: the signature "si" gives 12 bytes,
    // with the string type at 0 and the integer type at 6.
    std::vector<BYTE> types(strlen(sig) * 6, 0);
    for (size_t k = 0; sig[k]; ++k) types[k * 6] = sig[k] == 's' ? ebTYPE_STRING : (sig[k] == 'i' ? ebTYPE_INTEGER : ebTYPE_LONG);
    ebENTRY entry{name, static_cast<WORD>(strlen(sig)), types.empty() ? nullptr : types.data()};
    LONG r = KitCall<LONG>(kKitCheckEntry, kit->GetInstance(), static_cast<const ebSCRIPTIMAGE*>(&m_image),
                           static_cast<const ebENTRY*>(&entry));
    if (r != ebCHECK_NOENTRY && r != ebCHECK_BADIMAGE) m_entryFlags |= 1u << i;
  }
}

// Needs zero-terminated text in m_source. The kit fills a separate record, so a failed compilation
// leaves the old image and script in place.
bool cMacroScript::Compile() {
  if (m_source.empty()) return false;
  cScriptKitHolder* kit = TheScriptKit();
  if (!kit) return false;
  ebCOMPILE record{};
  record.version = 1;
  record.options = 1;
  record.source = m_source.data();
  record.instance = kit->GetInstance();
  record.image.kind = ebIMAGE_KIND;
  if (KitCall<LONG>(kKitCompile, &record) != 0) return false;
  Reset(false);
  // The blocks made by the compiler now belong to this macro and are freed by Reset.
  m_image = record.image;
  m_image.kind = ebIMAGE_KIND;
  m_bodyLoaded = true;
  if (!CreateKitScript()) return false;
  // The entry points the new image defines.
  FindEntryFlags();
  return true;
}

// The text must end with a line break, or "end sub" would run into its last line; the recorder
// ends its lines that way. A recording of the key a becomes "sub main()", the SendKeys line and
// "end sub".
void cMacroScript::WrapInMain() {
  std::string text = "sub main()\r\n" + Source() + "end sub\r\n";
  m_source.assign(text.begin(), text.end());
  m_source.push_back(0);
  m_entryFlags = kEntryMain;
}

// True when the source is nothing but one main without statements; blank lines and comments do not
// count. An empty source gives false, because no main was ever closed.
bool cMacroScript::IsEmptyMain() {
  if (!m_bodyLoaded && !Load(nullptr, true)) return false;
  const std::string source = Source();
  size_t at = 0;
  bool inMain = false, closed = false;
  while (at <= source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    // Steps past the line break. For the last line end is the size of the text, so at becomes size
    // + 1 and the loop stops.
    at = end + 1;
    // The line without blanks around it, in lower case; a comment ends it.
    if (const size_t quote = line.find('\''); quote != std::string::npos) line.erase(quote);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!inMain && !closed && (line == "sub main()" || line == "sub main")) {
      inMain = true;
    } else if (inMain && line == "end sub") {
      inMain = false;
      closed = true;
    } else {
      // A statement inside main, text before it and a second procedure after it all end up here.
      return false;
    }
  }
  return closed;
}

// Returns 0 on success, 1 for null text and -1 when the text does not compile; in the last case
// the source is kept. The text must not point into this macro's own source, which Reset clears
// before the copy is made.
int cMacroScript::SetSource(const char* text, bool wrapInMain) {
  if (!text) return 1;
  Reset(true);
  m_name = "<New Script>";
  m_fileName = "newscrpt.mac";
  m_source.assign(text, text + strlen(text) + 1);
  if (wrapInMain) WrapInMain();
  m_bodyLoaded = true;
  // Compile works the flags out anew. For wrapped text those set by WrapInMain are put back, so
  // main stays flagged even if compiling fails.
  uint32_t flags = m_entryFlags;
  bool ok = Compile();
  if (wrapInMain) m_entryFlags = flags;
  return ok ? 0 : -1;
}

// Returns 0 when the edited macro was taken over, 1 when the debugger answered 2 and nothing
// changed, and -1 otherwise.
int cMacroScript::Edit(cVerbExecutor* executor, HWND owner) {
  // A body that cannot be read is not handed to the debugger (and nothing may be saved over it).
  if (!m_bodyLoaded && !Load(nullptr, true)) {
    ebwscrpt_local::Box("Unable to load macro", MB_OK | MB_ICONSTOP);
    return -1;
  }
  cScriptKitHolder* kit = TheScriptKit();
  if (!kit || m_source.empty()) return -1;
  ebDEBUGGER record{};
  record.size = sizeof record;
  record.instance = kit->GetInstance();
  record.owner = owner;
  record.source = m_source.data();
  record.image = m_image;
  record.macroName = m_name.c_str();
  record.executor = executor;
  record.startEntry = "main";
  LONG answer = KitCall<LONG>(kKitDebugger, &record);
  if (answer == 2) return 1;
  if (answer != 1) return -1;
  // Copied before Reset, since record.source may still point into m_source, which Reset clears.
  std::string source = record.source ? std::string(record.source) : Source();
  Reset(true);
  // Cleared here because FindEntryFlags runs only if the edited macro has an image the kit
  // accepts.
  m_entryFlags = 0;
  m_image = record.image;
  m_image.kind = ebIMAGE_KIND;
  // Other methods take a first size other than zero as the sign of an image, so the sizes must not
  // outlive a missing block.
  if (!m_image.blocks[0]) m_image.sizes[0] = m_image.sizes[1] = m_image.sizes[2] = 0;
  if (m_image.sizes[0] && CreateKitScript()) FindEntryFlags();
  m_source.assign(source.begin(), source.end());
  m_source.push_back(0);
  m_bodyLoaded = true;
  m_modified = true;
  return 0;
}

// Takes over the source text alone and compiles it anew, so the two macros share no image blocks
// or kit script. The caller owns the copy and gets it even when compiling failed.
cMacroScript* cMacroScript::Copy() {
  if (!m_bodyLoaded) Load(nullptr, true);
  auto* copy = new cMacroScript("<New Script>", "newscrpt.mac");
  std::string text = Source();
  if (copy->SetSource(text.c_str(), false) != 0)
    AssertionFailed("Script Copy Failed", ebwscrpt_local::kScriptModule, 700);
  return copy;
}

bool cMacroScript::RenameFile(const char* newName) {
  if (!newName) return false;
  std::string to = m_directory + "\\" + newName;
  // A file of the new name is never replaced.
  if (GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  if (!MoveFileA(Path().c_str(), to.c_str())) return false;
  // Changed only once the file has moved, so a failed rename leaves the macro with its old file
  // name.
  m_fileName = newName;
  return true;
}

// Answers from the stored flags without asking the kit. The comparison is case-sensitive, and a
// name outside the list gives false.
bool cMacroScript::HasEntryPoint(const char* entry) const {
  if (!entry) return false;
  for (int i = 0; i < 5; ++i)
    if (strcmp(entry, ebwscrpt_local::kEntryNames[i]) == 0) return (m_entryFlags & (1u << i)) != 0;
  return false;
}

namespace ebwscrpt_local {

// One entry call: the entry's kit types and values from the argument cursor.
struct sEntryCall {
  // Stays false on each early return, so missing arguments, a failed conversion and an unknown
  // entry name are all refused.
  bool valid = false;
  std::vector<BYTE> types;
  // Kinds, numbers and texts run in parallel, one element per parameter; the value a kind does not
  // use is left zero or empty, so that one index fits all three.
  std::vector<WORD> kinds;
  std::vector<LONG> numbers;
  std::vector<std::string> texts;

  sEntryCall(const char* name, const cArgs* args) {
    const char* sig = strcmp(name, "main") == 0 ? "" : EntryPointSignature(name);
    if (!sig) return;
    int count = args ? args->GetCount() : 0;
    int i = 0;
    for (const char* p = sig; *p; ++p, ++i) {
      if (!args || i >= count) return;
      if (*p == 'i') {
        int v = 0;
        if (!args->GetInt(i, v)) return;
        Add(ebTYPE_INTEGER, v, {});
      } else if (*p == 'l') {
        unsigned v = 0;
        if (!args->GetUnsigned(i, v)) return;
        Add(ebTYPE_LONG, static_cast<LONG>(v), {});
      } else if (*p == 's') {
        cStr v;
        if (!args->GetString(i, v)) return;
        Add(ebTYPE_STRING, 0, static_cast<const char*>(v));
      } else {
        return;
      }
    }
    // Catches surplus arguments: a signature of two with three arguments ends with i at 2 and
    // count at 3. For main, null arguments pass, as both are 0.
    valid = i == count;
  }
  void Add(WORD kind, LONG number, std::string text) {
    kinds.push_back(kind);
    numbers.push_back(number);
    texts.push_back(std::move(text));
    types.resize(types.size() + 6, 0);
    types[types.size() - 6] = static_cast<BYTE>(kind & 0xFF);
    types[types.size() - 5] = static_cast<BYTE>(kind >> 8);
  }
  // The result points into this object's types and at the given name, so both must outlive its
  // use.
  ebENTRY Entry(const char* name) const {
    return ebENTRY{name, static_cast<WORD>(kinds.size()), types.empty() ? nullptr : types.data()};
  }
};

}  // namespace ebwscrpt_local

// Tests the image held in memory and does not load the body itself.
bool cMacroScript::CheckEntry(const char* entry, const cArgs* args) {
  const char* name = entry ? entry : "main";
  ebwscrpt_local::sEntryCall call(name, args);
  if (!call.valid) {
    ebwscrpt_local::Box("Bad script entry point", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  cScriptKitHolder* kit = TheScriptKit();
  if (!kit) return false;
  ebENTRY e = call.Entry(name);
  return KitCall<LONG>(kKitCheckEntry, kit->GetInstance(), static_cast<const ebSCRIPTIMAGE*>(&m_image),
                       static_cast<const ebENTRY*>(&e)) == 0;
}

// Loads the body if needed, checks the entry against the arguments, then creates a script and a
// thread for this one run, fills the parameters and starts the thread. Returns false when the
// macro was refused or ended with an error.
bool cMacroScript::Run(cVerbExecutor* executor, const char* entry, const cArgs* args) {
  if (!m_bodyLoaded && !Load(nullptr, true)) {
    ebwscrpt_local::Box("Unable to load macro", MB_OK | MB_ICONHAND);
    return false;
  }
  if (!m_image.sizes[0]) return false;
  if (IsMacroRunning()) return false;
  cScriptKitHolder* kit = TheScriptKit();
  if (!kit) return false;
  ebHINSTANCE instance = kit->GetInstance();
  HWND owner = g_yield.GetTopWindow();
  KitCall<LONG_PTR>(kKitSendMessage, static_cast<ebHANDLE>(instance), static_cast<UINT>(ebMSG_SETOWNER),
                    static_cast<WPARAM>(0), reinterpret_cast<LPARAM>(owner));
  const char* name = entry ? entry : "main";
  ebwscrpt_local::sEntryCall call(name, args);
  if (!call.valid) {
    ebwscrpt_local::Box("Bad script entry point", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  ebENTRY e = call.Entry(name);
  if (KitCall<LONG>(kKitCheckEntry, instance, static_cast<const ebSCRIPTIMAGE*>(&m_image),
                    static_cast<const ebENTRY*>(&e)) != 0)
    return false;
  // Set after the last early return; from here on the code runs straight through to the line that
  // clears it.
  SetMacroRunning(true);
  LONG error = 0;
  ebHSCRIPT script = 0;
  // The run gets a script of its own, made from the same image blocks; m_script is neither used
  // nor destroyed here.
  ebSCRIPTIMAGE image = m_image;
  error = KitCall<LONG>(kKitCreateScript, instance, static_cast<const ebSCRIPTIMAGE*>(&image), &script);
  ebHTHREAD thread = 0;
  if (!error) error = KitCall<LONG>(kKitCreateThread, script, static_cast<const ebENTRY*>(&e), static_cast<DWORD>(4), &thread);
  if (!error && thread) {
    auto send = [&](UINT message, LPARAM lp) {
      return KitCall<LONG_PTR>(kKitSendMessage, static_cast<ebHANDLE>(thread), message, static_cast<WPARAM>(0), lp);
    };
    send(ebMSG_CLEARERROR, 0);
    send(ebMSG_SETPOINTER, reinterpret_cast<LPARAM>(executor));
    send(ebMSG_PUMPMESSAGES, 0);
    for (size_t i = 0; i < call.kinds.size(); ++i) {
      // The kit counts parameters from 1. The slots exist once the thread is created and must be
      // filled before it starts.
      void* slot = KitCall<void*>(kKitParm, thread, static_cast<WORD>(i + 1));
      if (!slot) continue;
      switch (call.kinds[i]) {
        // An integer parameter has 16 bits, so larger values lose their upper part: 70000 arrives
        // as 4464.
        case ebTYPE_INTEGER: *static_cast<SHORT*>(slot) = static_cast<SHORT>(call.numbers[i]); break;
        case ebTYPE_LONG: *static_cast<LONG*>(slot) = call.numbers[i]; break;
        case ebTYPE_STRING:
          *static_cast<ebHSTRING*>(slot) = KitCall<ebHSTRING>(kKitCreateString, thread, call.texts[i].c_str());
          break;
        default: break;
      }
    }
    error = KitCall<LONG>(kKitStartThread, thread);
    send(ebMSG_LASTERROR, 0);
    send(ebMSG_LASTLINE, 0);
    // The thread goes before the script it was created from.
    KitCallVoid(kKitDestroyThread, thread);
  }
  if (script) KitCallVoid(kKitDestroyScript, script);
  bool ok = error == 0;
  if (!ok) {
    char text[64];
    // The code is printed unsigned, so -1 would read 4294967295. Even ten digits fit the 64 bytes.
    snprintf(text, sizeof text, "%s %u", "Macro Failed: Runtime Error", static_cast<unsigned>(error));
    ebwscrpt_local::Box(text, MB_OK);
  }
  // Cleared after the error box, so no other macro can start through Run while the box is open.
  SetMacroRunning(false);
  return ok;
}
