// The key-binding manager: the global key set and the registry of key sets (see keymgr.h).
#include "keymgr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apphost.h"
#include "atrium/standin.h"
#include "bevel.h"
#include "browapp.h"
#include "macroman.h"
#include "optman.h"
#include "pf/module.h"
#include "stddirs.h"
#include "verbexec.h"

namespace keymgr_local {

// The first manager constructed, null before that and after its destruction. The pointer is not
// owning.
cKeyBindingManager* g_manager = nullptr;

// Process-wide: AltGr held, and a first press whose repeats may be swallowed.
bool g_altGrHeld = false;
bool g_repeatArmed = false;

// Characters by virtual key, without and with Shift. Zero means that the key types no character in
// that state.
uint8_t g_plain[256];
uint8_t g_shifted[256];

// The debugger brand that marks the host's top-level windows.
constexpr char kHostBrand[] = "Peerline";
// Ctrl+Shift letters the host's accelerators keep when the editor binds nothing to them.
constexpr char kHostCtrlShiftLetters[] = "ABCDEFGHILMNOPRSTWY";

// GetKeyState gives the state that belongs to the message being handled, not the keyboard's
// present state, so this is right only while that message is processed.
bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Shows the message through the application when there is one, otherwise as an ownerless box.
int Box(const char* text, UINT type) {
  if (cBrowserApp* app = TheBrowserApp()) return app->DoMessageBox(text, type, 0);
  return MessageBoxA(nullptr, text, "", type);
}

// ---- key file text ----

void PutLine(std::string* out, long value) {
  *out += std::to_string(value);
  *out += '\n';
}

// The length goes on a line of its own before the text, so a name may itself hold a newline:
// "Hello" becomes "5", then "Hello".
void PutText(std::string* out, const std::string& text) {
  PutLine(out, static_cast<long>(text.size()));
  *out += text;
  *out += '\n';
}

void PutSet(std::string* out, const cKeySet& set) {
  PutText(out, set.Name());
  *out += "DLIST{\n";
  long n = 0;
  for (const sKeyBinding& b : set.Bindings()) {
    PutLine(out, n++);
    PutLine(out, static_cast<long>(b.keys.size()));
    char hex[8];
    for (tKeyCode k : b.keys) {
      // The keys follow each other without a separator and the reader takes exactly four digits
      // for each, so the zero padding must stay.
      snprintf(hex, sizeof hex, "%04x", k);
      *out += hex;
    }
    *out += '\n';
    if (b.verbId) {
      PutLine(out, 0);
      // Ids above 32767 are written as negative numbers, 65000 as -536. ReadSet casts back to 16
      // bits and gets 65000 again.
      PutLine(out, static_cast<int16_t>(b.verbId));
    } else {
      PutLine(out, 1);
      PutText(out, b.macro);
    }
  }
  *out += "-1\n}\n";
}

// Reads the records of a key file as the text stores of the tools library lay them out.
class cKeyTextReader {
 public:
  // Keeps only a reference, so the text must outlive the reader.
  explicit cKeyTextReader(const std::string& text) : m_text(text) {}
  // Takes the text up to the next newline and moves past it. A last line without a newline still
  // counts; only the end of the text fails.
  bool Line(std::string* out) {
    if (m_at >= m_text.size()) return false;
    size_t end = m_text.find('\n', m_at);
    if (end == std::string::npos) {
      *out = m_text.substr(m_at);
      m_at = m_text.size();
    } else {
      *out = m_text.substr(m_at, end - m_at);
      m_at = end + 1;
    }
    return true;
  }
  // Reads a whole line as a decimal number. A line without leading digits or longer than 127
  // characters fails, while text after the digits is ignored. The line is used up even when the
  // number is refused.
  bool Number(long* out) {
    std::string line;
    if (!Line(&line) || line.size() > 127) return false;
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p) return false;
    *out = v;
    return true;
  }
  // The line must match exactly: a blank or a carriage return after the brace makes it fail.
  bool Open(const char* tag) {
    std::string line;
    return Line(&line) && line == std::string(tag) + "{";
  }
  // Any line is taken as the closing one; only the end of the text fails.
  bool Close() {
    std::string line;
    return Line(&line);
  }
  bool Text(std::string* out) {
    long n;
    // The extra 1 is the newline that ends the text, which must be present as well.
    if (!Number(&n) || n < 0 || m_at + static_cast<size_t>(n) + 1 > m_text.size()) return false;
    *out = m_text.substr(m_at, static_cast<size_t>(n));
    m_at += static_cast<size_t>(n) + 1;
    return true;
  }
  // Reads count keys of four hex digits and the newline after them, so two keys need 9 characters.
  // The length is checked once, before the loop indexes the text. A count of zero gives an empty
  // sequence from an empty line.
  bool Words(long count, tKeySequence* out) {
    if (m_at + static_cast<size_t>(count) * 4 + 1 > m_text.size()) return false;
    out->clear();
    for (long i = 0; i < count; ++i) {
      unsigned v = 0;
      for (int d = 0; d < 4; ++d) {
        char c = m_text[m_at++];
        if (!isxdigit(static_cast<unsigned char>(c))) return false;
        // Shifts in one digit at a time: "0141" passes through 0, 1, 0x14 and ends as 0x141.
        v = v * 16 + static_cast<unsigned>(isdigit(static_cast<unsigned char>(c)) ? c - '0' : (tolower(c) - 'a' + 10));
      }
      out->push_back(static_cast<tKeyCode>(v));
    }
    ++m_at;
    return true;
  }

 private:
  const std::string& m_text;
  size_t m_at = 0;
};

// Fills the set record by record and returns false at the first thing out of place. The bindings
// handed to AddRead before that point are not taken back here.
bool ReadSet(cKeyTextReader& in, cStateKeySet* set) {
  std::string name;
  if (!in.Text(&name)) return false;
  // The name must be set before AdoptRead runs below, because its test compares each verb's
  // category with it.
  set->SetName(name);
  if (!in.Open("DLIST")) return false;
  for (long expect = 0;; ++expect) {
    long n;
    if (!in.Number(&n)) return false;
    if (n == -1) break;
    // Records must be numbered 0, 1, 2 and so on without a gap; 0, 1, 3 is refused at the third.
    if (n != expect) return false;
    long count;
    // Bounds the sequence length before any key is read.
    if (!in.Number(&count) || count < 0 || count > kMaxKeySequence) return false;
    sKeyBinding b;
    if (!in.Words(count, &b.keys)) return false;
    long kind;
    if (!in.Number(&kind)) return false;
    // Kind 0 puts the verb id on the next line and kind 1 a macro name. Since these two values are
    // taken, verb ids 0 and 1 cannot use the short form below.
    if (kind == 0) {
      long verb;
      if (!in.Number(&verb)) return false;
      b.verbId = static_cast<uint16_t>(verb);
    } else if (kind == 1) {
      if (!in.Text(&b.macro)) return false;
    } else {
      // A verb id in place of the kind: a verb binding without a further line.
      b.verbId = static_cast<uint16_t>(kind);
    }
    set->AppendRead(std::move(b));
  }
  if (!in.Close()) return false;
  // Only the verbs of the set's own category stay (the global set takes those without one).
  cVerbExecutor* executor = TheVerbExecutor();
  set->AdoptRead([&](uint16_t verb) {
    cStr category;
    // Without an executor, or when the category lookup fails, the answer is no. A key file read
    // before the executor exists therefore has every verb tested here refused.
    if (!executor || !executor->GetVerbCategory(verb, &category)) return false;
    return set->Name() == static_cast<const char*>(category);
  });
  return true;
}

// On any failure the temporary file is deleted and the old file keeps its contents.
bool WriteWholeFile(const std::string& path, const std::string& text) {
  // Written beside the old file and renamed over it only once complete.
  std::string temp = path + ".new";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // A short write counts as a failure too, so a truncated file never replaces the old one.
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
  // CloseHandle stands first so that the handle is closed even after a failed write. It must be
  // closed before the rename, as the file was opened without sharing.
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

// A successful read of zero bytes ends the loop with ok true, while a read error ends it with ok
// false. In that case the text holds what was read so far.
bool ReadWholeFile(const std::string& path, std::string* text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  text->clear();
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got) text->append(buffer, got);
  CloseHandle(h);
  return ok;
}

}  // namespace keymgr_local

cKeyBindingManager* TheKeyBindingManager() { return keymgr_local::g_manager; }

// Answers only for letters, digits and the layout-dependent keys. Space, the numeric pad and
// function keys give 0, so MessageToKey keeps them as virtual keys.
uint8_t LayoutCharOf(uint8_t vk, bool shift) {
  bool typing = (vk >= 0x41 && vk <= 0x5A) || (vk >= 0x30 && vk <= 0x39) || (vk >= 0xBA && vk <= 0xDF) || vk == 0xE2;
  if (!typing) return 0;
  return shift ? keymgr_local::g_shifted[vk] : keymgr_local::g_plain[vk];
}

// Builds the reverse of VkKeyScanA, whose low byte is the virtual key and high byte the shift
// state. On a US layout 'a' gives 0x0041 and goes to the plain table, 'A' gives 0x0141 and goes to
// the shifted one. Characters needing Ctrl or Alt are left out. A layout changed later is not seen
// until this runs again.
void LoadLayoutTables() {
  memset(keymgr_local::g_plain, 0, sizeof keymgr_local::g_plain);
  memset(keymgr_local::g_shifted, 0, sizeof keymgr_local::g_shifted);
  for (int ch = 0; ch < 256; ++ch) {
    SHORT r = VkKeyScanA(static_cast<CHAR>(ch));
    if (r == -1) continue;
    uint8_t vk = static_cast<uint8_t>(r & 0xFF);
    switch ((r >> 8) & 0xFF) {
      case 0: keymgr_local::g_plain[vk] = static_cast<uint8_t>(ch); break;
      case 1: keymgr_local::g_shifted[vk] = static_cast<uint8_t>(ch); break;
      default: break;
    }
  }
}

// Turns a key press into a binding key. With Ctrl or Alt it is the virtual key plus modifier
// flags; otherwise a typing key becomes its character with kKeyChar, Shift being already part of
// the character. On a US layout Shift+A is 'A' with kKeyChar, while Shift+F5 is 0x74 with
// kKeyShift. On false the output is untouched.
bool MessageToKey(const MSG* msg, tKeyCode* out) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  auto vk = static_cast<uint8_t>(msg->wParam);
  // The range from VK_SHIFT to VK_MENU covers Shift, Ctrl and Alt, which are modifiers of a key
  // and not keys of a sequence.
  if (vk == VK_PAUSE || vk == VK_NUMLOCK || vk == VK_SCROLL || (vk >= VK_SHIFT && vk <= VK_MENU)) return false;
  bool shift = keymgr_local::Down(VK_SHIFT), ctrl = keymgr_local::Down(VK_CONTROL), alt = keymgr_local::Down(VK_MENU);
  // Alt with numeric pad digits is how Windows enters a character by its code, so these presses go
  // to the window.
  if (alt && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return false;
  if (ctrl || alt) {
    *out = static_cast<tKeyCode>(vk | (shift ? kKeyShift : 0) | (ctrl ? kKeyCtrl : 0) | (alt ? kKeyAlt : 0));
    return true;
  }
  if (uint8_t ch = LayoutCharOf(vk, shift))
    *out = static_cast<tKeyCode>(ch | kKeyChar);
  else
    *out = static_cast<tKeyCode>(vk | (shift ? kKeyShift : 0));
  return true;
}

cKeyBindingManager::cKeyBindingManager() : tQuillComponent("key states", kIidKeyStates) {
  // A test host may preset the name the INI option would give.
  std::string preset;
  if (atrium::standin::LookupText("keystates", "KeyFile", preset)) m_keyFile = preset.c_str();
  // Layouts that need AltGr for brackets and the like: right Alt is left to the window.
  for (char ch : std::string("{[]}\\|~<>"))
    if (OemKeyScan(static_cast<unsigned char>(ch)) == 0xFFFFFFFFu) m_altGrLayout = true;
  LoadLayoutTables();
  m_global = std::make_unique<cStateKeySet>();
  // A further manager works on its own but is not the one TheKeyBindingManager returns; the
  // destructor clears the pointer only for the registered one.
  if (!keymgr_local::g_manager) keymgr_local::g_manager = this;
}

cKeyBindingManager::~cKeyBindingManager() {
  if (keymgr_local::g_manager == this) keymgr_local::g_manager = nullptr;
}

void cKeyBindingManager::RegisterOptions() {
  QuillTrace("keystates: register options");
  // The option manager names the INI key by the library's string 7107; a library built without
  // it would report a missing key name at every start, so the option waits for the string.
  char key[32];
  if (!LoadStringA(pf::ThisModule(), 7107, key, sizeof key)) return;
  if (auto* options = static_cast<iOptionManager*>(GetAppInterface(kIidSysOptions))) {
    RegisterOptions(options);
    options->Release();
  }
}

// The key file name is option 7: "KeyBindingFile" of "General Options".
void cKeyBindingManager::RegisterOptions(iUnknown* options) {
  if (options) static_cast<iOptionManager*>(options)->RegisterStringOption(7, &m_keyFile);
}

// Appends to the caller's string instead of replacing it, and leaves it alone when there is no key
// text. GetMacroKeyText does the same.
BOOL cKeyBindingManager::GetVerbKeyText(uint16_t verbId, cStr* out) {
  std::string text;
  if (!VerbKeyText(verbId, &text)) return FALSE;
  *out += text.c_str();
  return TRUE;
}

BOOL cKeyBindingManager::GetMacroKeyText(cStr* macro, cStr* out) {
  std::string text;
  if (!macro || !MacroKeyText(static_cast<const char*>(*macro), &text)) return FALSE;
  *out += text.c_str();
  return TRUE;
}

void cKeyBindingManager::SetKeyNames(const uint8_t* table, size_t size) {
  int count = KeyNames().Load(table, size);
  QuillTrace("keystates: %d key names", count);
}

cVerbExecutor* cKeyBindingManager::Executor() { return TheVerbExecutor(); }

// The registry owns the sets, and a returned pointer is valid until ReadKeyText clears the
// registry. A set created here does not become the local one by itself, even under the current
// local name; ReloadLocalKeySet picks it up.
cStateKeySet* cKeyBindingManager::KeySet(const char* name, bool create) {
  if (!name) return nullptr;
  auto it = m_registry.find(name);
  if (it != m_registry.end()) return it->second.get();
  if (!create) return nullptr;
  auto set = std::make_unique<cStateKeySet>(name);
  cStateKeySet* made = set.get();
  m_registry.emplace(name, std::move(set));
  return made;
}

// Searches the global set first, then all registered sets, whether or not one is the local set.
// Only the first binding found is turned into text.
bool cKeyBindingManager::VerbKeyText(uint16_t verbId, std::string* out) {
  const sKeyBinding* b = m_global ? m_global->FindByVerb(verbId) : nullptr;
  for (auto it = m_registry.begin(); !b && it != m_registry.end(); ++it) b = it->second->FindByVerb(verbId);
  return b && KeyNames().SeqToText(b->keys, out, false);
}

bool cKeyBindingManager::MacroKeyText(const std::string& macro, std::string* out) {
  const sKeyBinding* b = m_global ? m_global->FindByMacroName(macro) : nullptr;
  for (auto it = m_registry.begin(); !b && it != m_registry.end(); ++it) b = it->second->FindByMacroName(macro);
  return b && KeyNames().SeqToText(b->keys, out, false);
}

void cKeyBindingManager::SetLocalKeySet(const char* name) {
  m_localName = name ? name : "";
  // The lookup creates nothing. When no such set exists m_local is null, but the name is kept so
  // that ReloadLocalKeySet can find the set later.
  m_local = m_localName.empty() ? nullptr : KeySet(m_localName.c_str(), false);
  ResetKeyStates();
}

void cKeyBindingManager::ReloadLocalKeySet() {
  // A copy, because SetLocalKeySet assigns m_localName while it reads its argument.
  std::string name = m_localName;
  SetLocalKeySet(name.c_str());
}

// Resets the two sets that take keys, the global and the local one; other registered sets are left
// as they are.
void cKeyBindingManager::ResetKeyStates() {
  if (m_global) m_global->Reset();
  if (m_local) m_local->Reset();
}

// Returns an empty path when the directories service is not available, which saving and loading
// treat as failure.
std::string cKeyBindingManager::KeyFilePath(const std::string& name) {
  cStdDirs* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId));
  if (!dirs) return {};
  cFilePath dir;
  dirs->GetKeyDirectory(&dir);
  dirs->Release();
  std::string path(static_cast<const char*>(dir));
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + name;
}

// The order of the five flags is the file format: ReadKeyText assigns them by position, so both
// lists must change together.
std::string cKeyBindingManager::WriteKeyText() {
  std::string out;
  for (int32_t flag : {m_flags.briefSelect, m_flags.typingReplacesSelection, m_flags.cutCopyLine, m_flags.virtualCursor,
                       m_flags.menuAccelerators})
    keymgr_local::PutLine(&out, static_cast<int16_t>(flag));
  keymgr_local::PutSet(&out, *m_global);
  out += "HASHSET{\n";
  long n = 0;
  for (const auto& [name, set] : m_registry) {
    keymgr_local::PutLine(&out, n++);
    keymgr_local::PutSet(&out, *set);
  }
  out += "-1\n}\n";
  return out;
}

bool cKeyBindingManager::ReadKeyText(const std::string& text) {
  // m_local points into the registry, so it is cleared before the sets are destroyed. All pointers
  // to the old sets and their bindings are invalid from here on.
  m_local = nullptr;
  m_registry.clear();
  m_global = std::make_unique<cStateKeySet>();
  keymgr_local::cKeyTextReader in(text);
  bool ok = true;
  long flags[5];
  for (long& f : flags)
    if (ok && !in.Number(&f)) ok = false;
  // The flags change only when all five were read. The old bindings are already gone by then, so a
  // bad file leaves the old flags with empty sets.
  if (ok) {
    m_flags.briefSelect = static_cast<int32_t>(flags[0]);
    m_flags.typingReplacesSelection = static_cast<int32_t>(flags[1]);
    m_flags.cutCopyLine = static_cast<int32_t>(flags[2]);
    m_flags.virtualCursor = static_cast<int32_t>(flags[3]);
    m_flags.menuAccelerators = static_cast<int32_t>(flags[4]);
    ok = keymgr_local::ReadSet(in, m_global.get());
  }
  if (ok) ok = in.Open("HASHSET");
  for (long expect = 0; ok; ++expect) {
    long n;
    if (!in.Number(&n)) {
      ok = false;
      break;
    }
    if (n == -1) {
      ok = in.Close();
      break;
    }
    if (n != expect) {
      ok = false;
      break;
    }
    auto set = std::make_unique<cStateKeySet>();
    ok = keymgr_local::ReadSet(in, set.get());
    // A second set of a name already read is discarded; a set read in part stays.
    std::string name = set->Name();
    if (!m_registry.count(name)) m_registry.emplace(name, std::move(set));
  }
  // Runs after a failed read as well, since m_local was cleared above and must be looked up again
  // among the sets that were read.
  ReloadLocalKeySet();
  return ok;
}

// Saves under the given name, or under the current one for null. A given name becomes the current
// key file even when the save fails.
BOOL cKeyBindingManager::SaveKeyFile(const char* name) {
  if (name) m_keyFile = name;
  std::string fileName = static_cast<const char*>(m_keyFile);
  std::string path = KeyFilePath(fileName);
  bool ok = false;
  DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  // A read-only file is reported to the user, a system file is refused without a message. A file
  // that does not exist yet has no attributes and is created by the last branch.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    cStr text;
    text.Format("Options and keys stored in the key file %s could not be saved because the file is read-only.",
                fileName.c_str());
    keymgr_local::Box(text, MB_OK | MB_ICONINFORMATION);
  } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM)) {
    ok = false;
  } else if (!path.empty()) {
    ok = keymgr_local::WriteWholeFile(path, WriteKeyText());
  }
  QuillTrace("keystates: save %s: %s", fileName.c_str(), ok ? "ok" : "failed");
  return ok;
}

BOOL cKeyBindingManager::LoadKeyFile(const char* name) {
  if (name) m_keyFile = name;
  std::string fileName = static_cast<const char*>(m_keyFile);
  std::string path = KeyFilePath(fileName);
  std::string text;
  // A missing or unreadable file fails here, before ReadKeyText, so the present bindings stay.
  // Once the text is parsed they are replaced even if it proves malformed.
  bool ok = !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
            keymgr_local::ReadWholeFile(path, &text);
  if (ok) ok = ReadKeyText(text);
  QuillTrace("keystates: load %s: %s", fileName.c_str(), ok ? "ok" : "failed");
  return ok;
}

bool cKeyBindingManager::HostIsDebugging() {
  // The plug-in window manager reports the host's debugging state once it is built; until then
  // the host is never debugging.
  return false;
}

// Steps the set with the key and runs what it yields. False means that nothing was there to run,
// either because the set did not take the key or because it gave neither verb nor macro.
bool cKeyBindingManager::RunBinding(cStateKeySet* set, tKeyCode key) {
  uint16_t verb = 0;
  std::string macro;
  if (!set->Step(key, &verb, &macro)) return false;
  if (verb) {
    if (cVerbExecutor* executor = Executor()) executor->ExecuteVerb(verb, nullptr);
    return true;
  }
  if (!macro.empty()) {
    cMacroManager* macros = TheMacroManager();
    cMacroScript* script = macros ? macros->FindMacroByName(macro.c_str()) : nullptr;
    if (!script) {
      cStr text;
      text.Format("Script: \"%s\" not found", macro.c_str());
      keymgr_local::Box(text, MB_OK);
      // The key counts as handled although the script is missing, so after the message it does not
      // reach the window as well.
      return true;
    }
    script->Run(Executor());
    return true;
  }
  return false;
}

// Returns whether a set knows the key, and reports in which the set that ran something: 1 local, 2
// global. A known key that runs nothing, such as one with a disabled verb, returns true and leaves
// which alone, so the caller must start it at 0.
bool cKeyBindingManager::TryBoundKey(tKeyCode key, int* which) {
  bool found = false;
  uint16_t verb = 0;
  std::string macro;
  cVerbExecutor* executor = Executor();
  auto runnable = [&]() {
    // A verb must be enabled at this moment; a macro always passes, and RunBinding finds out
    // whether it exists.
    bool can = (verb && executor && executor->IsVerbEnabled(verb)) || !macro.empty();
    if (verb || !macro.empty()) {
      std::string text;
      KeyNames().KeyToText(key, &text, false);
      if (verb)
        QuillTrace("keystates: %s: verb %u%s", text.c_str(), verb, can ? "" : " not available");
      else
        QuillTrace("keystates: %s: macro %s", text.c_str(), macro.c_str());
    }
    return can;
  };
  // The local set hides the global one: once it knows the key the global set is not asked, even if
  // the local verb is disabled.
  if (m_local && m_local->Peek(key, &verb, &macro)) {
    found = true;
    if (runnable() && RunBinding(m_local, key)) {
      *which = 1;
      return true;
    }
  } else if (m_global && m_global->Peek(key, &verb, &macro)) {
    found = true;
    if (runnable() && RunBinding(m_global.get(), key)) *which = 2;
  }
  return found;
}

// Not a mere test: the last line sends the menu command, and a zero result means the window took
// it. Call it only when the menu may really open.
bool cKeyBindingManager::IsHostMenuKey(HWND window, WPARAM w) {
  if (!window || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) return false;
  char brand[sizeof keymgr_local::kHostBrand] = {};
  // The buffer has room for the brand alone, so a longer class name is cut to that length and any
  // name beginning with the brand matches.
  GetClassNameA(window, brand, sizeof brand);
  bool menu = cpNCGetMenu(window) != nullptr || strcmp(brand, keymgr_local::kHostBrand) == 0;
  if (!menu) return false;
  bool menuKey = (w >= 0x30 && w <= 0x39) || (w >= 0x41 && w <= 0x5A);
  return menuKey && SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(w)) == 0;
}

bool cKeyBindingManager::IsReservedHostKey(UINT m, WPARAM w) {
  if (m != WM_KEYDOWN || !keymgr_local::Down(VK_CONTROL) || !keymgr_local::Down(VK_SHIFT)) return false;
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  if (!host) return false;
  bool hosted = host->IsHosted();
  host->Release();
  // The test for a nonzero w is needed because strchr finds the terminating zero when asked for
  // character 0.
  return hosted && w < 0x100 && w && strchr(keymgr_local::kHostCtrlShiftLetters, static_cast<int>(w)) != nullptr;
}

// Returns true when the message is used up and must not reach the window. The steps depend on
// their order, as several of them change the key states or open a menu.
BOOL cKeyBindingManager::ProcessKeyMessage(MSG* msg) {
  UINT m = msg->message;
  WPARAM w = msg->wParam;
  auto l = static_cast<uint32_t>(msg->lParam);
  bool keyMessage = m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
  // 1: while AltGr is held the window types the layout's AltGr characters.
  if (m_altGrLayout) {
    if (keymgr_local::g_altGrHeld) {
      // Bit 24 marks the right Alt key. A key press with bit 29 clear shows that Alt is no longer
      // down although its release was not seen here; that press then goes on through the steps
      // below.
      if (m == WM_SYSKEYUP && w == VK_MENU && (l & (1u << 24)))
        keymgr_local::g_altGrHeld = false;
      else if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && !(l & (1u << 29)))
        keymgr_local::g_altGrHeld = false;
      else
        return false;
    } else if (keyMessage && w == VK_MENU && (l & (1u << 24))) {
      keymgr_local::g_altGrHeld = true;
      return false;
    }
  }
  // 2
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) {
    // Releasing any key disarms the swallowing of repeats; other messages leave it as it was.
    keymgr_local::g_repeatArmed = keymgr_local::g_repeatArmed && m != WM_KEYUP && m != WM_SYSKEYUP;
    return false;
  }
  // 3
  if ((!m_local && !m_global) || m_macroRunning || IsMacroRunning()) return false;
  // 4: a queued repeat of a key already released is swallowed while a view has the focus.
  cVerbExecutor* executor = Executor();
  bool active = executor && executor->GetFocusAgent();
  // Asks for the key's state now, which can differ from the queued message. If a held arrow key
  // leaves ten repeats waiting and is then released, those still queued are swallowed instead of
  // running on.
  bool physicallyDown = (GetAsyncKeyState(static_cast<int>(w)) & 0x8000) != 0;
  // Bit 30 is set when the key was already down, so this is a repeat; a first press takes the
  // other branch and decides whether its repeats may be swallowed.
  if (l & (1u << 30)) {
    if (keymgr_local::g_repeatArmed && active && !physicallyDown) return true;
  } else {
    keymgr_local::g_repeatArmed = physicallyDown && active;
  }
  bool shift = keymgr_local::Down(VK_SHIFT), ctrl = keymgr_local::Down(VK_CONTROL), alt = keymgr_local::Down(VK_MENU);
  // 5: the host's debugger keys.
  if (HostIsDebugging() && !shift && !ctrl && !alt) {
    if (w == VK_F2 || w == VK_F4 || w == VK_F5 || w == VK_F8 || w == VK_F10) return false;
    if (w == VK_F9 && !active) return false;
  }
  // 6
  if (GetFocus() != msg->hwnd) return false;
  // 7
  tKeyCode key = 0;
  if (!MessageToKey(msg, &key)) return false;
  // 8: Alt with a letter or digit opens the host window's menu when nothing local takes it.
  if (alt && !shift && !ctrl) {
    uint16_t verb = 0;
    std::string macro;
    // The local set is asked first because IsHostMenuKey opens the menu as it tests. A global
    // binding of the same key gets its turn only when the menu does not take it.
    if ((!m_local || !m_local->Peek(key, &verb, &macro)) && IsHostMenuKey(msg->hwnd, w)) return true;
  }
  // 9
  int which = 0;
  bool consumed = TryBoundKey(key, &which);
  // 10
  if (!consumed) {
    // Must come before the retries below, which would otherwise drop the modifiers and could run a
    // plainer binding in place of the host's accelerator.
    if (IsReservedHostKey(m, w)) {
      ResetKeyStates();
      return false;
    }
    // An unbound key is tried again without Shift, then also without Ctrl: Ctrl+Shift+F5 falls
    // back to Ctrl+F5 and then F5. Alt is kept. Character keys are skipped because their Shift is
    // part of the character. The variable keeps the reduced form, so the steps below use the key
    // that matched.
    if (!(key & kKeyChar)) {
      key = static_cast<tKeyCode>(key & ~kKeyShift);
      consumed = TryBoundKey(key, &which);
      if (!consumed) {
        key = static_cast<tKeyCode>(key & ~kKeyCtrl);
        consumed = TryBoundKey(key, &which);
      }
    }
  }
  // 11, 12
  if (consumed) {
    // The set that ran a command was already stepped by RunBinding, so only the other one is
    // reset, which drops any sequence it had begun.
    if (which == 1) {
      m_global->Reset();
    } else if (which == 2) {
      if (m_local) m_local->Reset();
    } else {
      // The key was known but ran nothing, as with the first key of a longer sequence. Both sets
      // are stepped so that they follow the sequence side by side, and one that cannot take the
      // key starts over.
      if (m_local && !m_local->Step(key, nullptr, nullptr)) m_local->Reset();
      if (!m_global->Step(key, nullptr, nullptr)) m_global->Reset();
    }
  } else {
    // A key that nothing takes ends any sequence in progress and goes to the window.
    ResetKeyStates();
  }
  return consumed;
}
