// The macro manager: one script object per macro file (see macroman.h).
#include "macroman.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apphost.h"
#include "browapp.h"
#include "dbgutil.h"
#include "filepath.h"
#include "keymgr.h"
#include "medit.h"
#include "stddirs.h"

namespace macroman_local {

constexpr char kMacManModule[] = "macman";
constexpr uint16_t kDefaultId = 1;
// Set by the first manager constructed and cleared only by that same one, so a second manager
// living beside it never takes its place.
cMacroManager* g_manager = nullptr;

bool SameFileName(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// The length must be above 4, so a file called just ".mac" is refused while "a.MAC" passes.
bool EndsWithMac(const std::string& name) {
  return name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".mac") == 0;
}

// Writes to "<path>.new" first and renames it over the target only when all bytes went out and the
// handle closed well. A failure on the way thus leaves the previous file as it was, and the
// partial copy is deleted.
bool WriteWhole(const std::string& path, const std::string& text) {
  std::string temp = path + ".new";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
  // CloseHandle stands on the left so that it runs even when the write failed; the rename and the
  // delete below need the handle closed.
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

// Help contexts of the kit's topic kinds (the kinds without an entry give 0).
struct sHelpTopic {
  int kind;
  uint16_t context;
};
constexpr sHelpTopic kHelpTopics[] = {
    {1, 20600},   {2, 20602},   {31, 20628},  {32, 20629},  {40, 20619},  {42, 20611},  {200, 20601},
    {300, 20603}, {301, 20604}, {302, 20605}, {303, 20606}, {304, 20607}, {305, 20608}, {306, 20609},
    {307, 20610}, {308, 20611}, {309, 20612}, {310, 20613}, {400, 20615}, {401, 20616}, {403, 20617},
    {500, 20619}, {501, 20620}, {502, 20621}, {503, 20622}, {504, 20623}, {505, 20624}, {506, 20625},
    {507, 20626}, {600, 20628}, {601, 20629},
};
// Kind 44 by its value.
constexpr sHelpTopic kDialogTopics[] = {{1, 20599}, {147, 20630}};

}  // namespace macroman_local

cMacroManager* TheMacroManager() { return macroman_local::g_manager; }

// Prepares an empty manager and reads no macro yet; ReadFiles does that. With the offset 6196 and
// the initial first id 2, regular ids start at 6198, and 32 of them end at 6229.
cMacroManager::cMacroManager(std::string directory)
    : tQuillComponent("macro manager", kIidMacroManager), m_directory(std::move(directory)) {
  // 32 regular macros from 6198 on.
  m_maxMacros = 32;
  m_idOffset = 6196;
  m_firstId += m_idOffset;
  m_nextId = m_firstId;
  if (m_directory.empty()) {
    if (auto* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId))) {
      cFilePath dir;
      dirs->GetMacroDirectory(&dir);
      dirs->Release();
      m_directory = static_cast<const char*>(dir);
    }
  }
  while (!m_directory.empty() && m_directory.back() == '\\') m_directory.pop_back();
  // Element 0 of the order belongs to the default macro for good, even while there is none. Loops
  // over regular macros therefore start at element 1.
  m_order.push_back(macroman_local::kDefaultId);
  // In the application the scripting binding (19) and the recorder (22) are components of their
  // own; a manager made without an application brings the ones it uses.
  bool inApplication = false;
  if (auto* probe = static_cast<iUnknown*>(GetAppInterface(kIidStdDirsId))) {
    inApplication = true;
    probe->Release();
  }
  if (!inApplication && !TheScriptKit()) m_ownKit = std::make_unique<cScriptKitHolder>();
  if (!inApplication && !TheMacroRecorder()) m_ownRecorder = std::make_unique<cMacroRecorder>();
  if (!macroman_local::g_manager) macroman_local::g_manager = this;
}

cMacroManager::~cMacroManager() {
  // An organizer still open goes first: it works on the manager's macros.
  delete m_organizer;
  // Destroys the scripts while the rest of the manager still exists. Left to the implicit
  // destruction, they would outlive the registry and the object tables, which are declared after
  // the map and so go before it.
  m_entries.clear();
  if (macroman_local::g_manager == this) macroman_local::g_manager = nullptr;
}

cMacroManager::sMacroEntry* cMacroManager::Entry(uint16_t id) {
  auto it = m_entries.find(id);
  return it == m_entries.end() ? nullptr : &it->second;
}

const cMacroManager::sMacroEntry* cMacroManager::Entry(uint16_t id) const {
  auto it = m_entries.find(id);
  return it == m_entries.end() ? nullptr : &it->second;
}

void cMacroManager::SetHelpFile(const char* path) {
  QuillTrace("macros: help file %s", path ? path : "(none)");
  if (path) m_helpFile = path;
}

// The manager file comes first because it carries the order and the menu flags. The directory scan
// then skips files that already have a macro and appends the others at the end, shown in the menu;
// without a usable manager file the scan alone loads everything.
void cMacroManager::ReadFiles() {
  QuillTrace("macros: read files");
  ReadManagerFile(nullptr, false);
  LoadMacros(nullptr, false, false);
}

void cMacroManager::CompleteStartup() {
  QuillTrace("macros: complete start-up");
  ResetDefaultMacro();
}

// Writes to the path that ReadManagerFile remembered. That path is kept even when the file could
// not be opened, so a first run still creates it; with no path nothing is written.
void cMacroManager::Shutdown() {
  QuillTrace("macros: shut down");
  WriteManagerFile(nullptr);
}

// Gives the name of a regular macro, or null for the default id and for unknown ids. The range
// test precedes the cast to 16 bits: 71734 would otherwise be cut to 6198 and hit a macro. The
// pointer refers to m_found and holds until the next successful call.
const char* cMacroManager::FindCommand(UINT commandId) {
  cMacroScript* script = commandId == macroman_local::kDefaultId || commandId > 0xFFFF
                             ? nullptr
                             : FindMacroById(static_cast<uint16_t>(commandId));
  if (!script) return nullptr;
  m_found = script->GetName();
  return m_found.c_str();
}

// Closes the gaps that removed macros leave in the id range, handing out ids from m_firstId in
// display order. With the order {1, 6200, 6198}, 6200 becomes 6198 and 6198 becomes 6199, and
// m_nextId ends at 6200. Regular ids held elsewhere may mean another macro afterwards. Refuses
// when m_count, which includes the default macro, has reached the maximum.
bool cMacroManager::Renumber() {
  if (m_count + 1 > m_maxMacros) return false;
  // The entries are collected in a second map because a new id can equal the old id of a macro not
  // yet moved, as 6198 does in the example above.
  std::map<uint16_t, sMacroEntry> renumbered;
  int next = m_firstId;
  for (size_t i = 1; i < m_order.size(); ++i) {
    auto it = m_entries.find(m_order[i]);
    if (it == m_entries.end()) continue;
    sMacroEntry e = std::move(it->second);
    m_entries.erase(it);
    e.id = static_cast<uint16_t>(next++);
    m_order[i] = e.id;
    renumbered.emplace(e.id, std::move(e));
  }
  for (auto& [id, e] : renumbered) m_entries.emplace(id, std::move(e));
  m_nextId = next;
  return true;
}

// Takes ownership of the script only on success. On 0 the caller still owns it and must delete it,
// as LoadMacros does.
uint16_t cMacroManager::AddMacro(cMacroScript* script, bool modified, bool inMenu) {
  if (!script) return 0;
  // Ids only grow, so after 6229 m_nextId is 6230 = 6198 + 32 and the range is used up, even if
  // macros were removed meanwhile. Renumber then tries to win back the free ids.
  if (m_firstId + m_maxMacros <= m_nextId && !Renumber()) return 0;
  auto id = static_cast<uint16_t>(m_nextId);
  script->SetDirectory(m_directory.c_str());
  m_entries.emplace(id, sMacroEntry{std::unique_ptr<cMacroScript>(script), id, modified, inMenu});
  m_order.push_back(id);
  ++m_nextId;
  ++m_count;
  return id;
}

// Takes ownership of the script and puts it under id 1, destroying the previous default macro. The
// order needs no change, since element 0 already holds id 1.
void cMacroManager::SetDefaultMacro(cMacroScript* script, bool modified) {
  if (!script) return;
  if (sMacroEntry* e = Entry(macroman_local::kDefaultId)) {
    // Handing in the script already held must not reset the pointer, which would delete the very
    // object used below.
    if (e->script.get() != script) e->script.reset(script);
    e->modified = true;
    e->inMenu = true;
  } else {
    m_entries.emplace(macroman_local::kDefaultId,
                      sMacroEntry{std::unique_ptr<cMacroScript>(script), macroman_local::kDefaultId, modified, true});
    ++m_count;
  }
  script->SetDirectory(m_directory.c_str());
  script->SetName(nullptr);
  script->SetFileName(nullptr);
  // The entry has to be in the map by now, because ReportSaveFailure looks the macro up by its id.
  if (!script->Save(nullptr, true)) ReportSaveFailure(macroman_local::kDefaultId);
  m_hasDefault = true;
}

cMacroScript* cMacroManager::GetDefaultMacro() const {
  if (!m_hasDefault) return nullptr;
  const sMacroEntry* e = Entry(macroman_local::kDefaultId);
  if (!e) AssertionFailed("Default macro missing", macroman_local::kMacManModule, 410);
  return e ? e->script.get() : nullptr;
}

void cMacroManager::ResetDefaultMacro() {
  auto* script = new cMacroScript;
  script->SetSource("", true);
  SetDefaultMacro(script, false);
  script->Save(nullptr, true);
}

// Turns the default macro into a regular one with a new id at the end of the order. m_count stays
// the same, as the macro only moves; afterwards there is no default macro until SetDefaultMacro is
// called again. Returns 0 without touching the default macro when there is none or no id is free.
uint16_t cMacroManager::PromoteDefaultMacro(const char* name, const char* fileName) {
  if (!Entry(macroman_local::kDefaultId)) return 0;
  if (m_firstId + m_maxMacros <= m_nextId && !Renumber()) return 0;
  sMacroEntry& entry = *Entry(macroman_local::kDefaultId);
  // The body is read before its file goes: the promoted macro is written from it later.
  if (!entry.script->IsBodyLoaded()) entry.script->Load(nullptr, true);
  // Must come before the new file name is set: the file to delete is found through the script's
  // current path.
  DeleteMacroFile(macroman_local::kDefaultId);
  sMacroEntry e = std::move(entry);
  m_entries.erase(macroman_local::kDefaultId);
  e.script->SetName(name);
  e.script->SetFileName(fileName);
  e.id = static_cast<uint16_t>(m_nextId);
  // Nothing is written here; the flag makes SaveModifiedMacros write the macro under its new name.
  e.modified = true;
  uint16_t id = e.id;
  m_entries.emplace(id, std::move(e));
  m_order.push_back(id);
  ++m_nextId;
  m_hasDefault = false;
  return id;
}

// Null for the name or the file name leaves that part alone. Callers must go on with the returned
// id: giving the default macro both names promotes it, so id 1 may come back as 6198.
uint16_t cMacroManager::ChangeMacro(uint16_t id, const char* name, const char* fileName, bool inMenu) {
  sMacroEntry* e = Entry(id);
  if (!e) return 0;
  if (id == macroman_local::kDefaultId && name && fileName) return PromoteDefaultMacro(name, fileName);
  if (fileName && !macroman_local::SameFileName(fileName, e->script->GetFileName())) e->script->RenameFile(fileName);
  if (name && e->script->GetName() != name) {
    e->script->SetName(name);
    e->modified = true;
  }
  SetInMenuById(id, inMenu);
  return id;
}

bool cMacroManager::SetInMenuById(uint16_t id, bool flag) {
  sMacroEntry* e = id == macroman_local::kDefaultId ? nullptr : Entry(id);
  if (!e) return false;
  e->inMenu = flag;
  return true;
}

bool cMacroManager::SetInMenuByName(const char* name, bool flag) {
  cMacroScript* script = FindMacroByName(name);
  uint16_t id = script ? FindIdOf(script) : 0;
  return id && id != macroman_local::kDefaultId && SetInMenuById(id, flag);
}

bool cMacroManager::SetModifiedById(uint16_t id, bool flag) {
  sMacroEntry* e = Entry(id);
  if (!e) return false;
  e->modified = flag;
  return true;
}

bool cMacroManager::SetModifiedByName(const char* name, bool flag) {
  cMacroScript* script = FindMacroByName(name);
  uint16_t id = script ? FindIdOf(script) : 0;
  return id && id != macroman_local::kDefaultId && SetModifiedById(id, flag);
}

bool cMacroManager::IsInMenu(uint16_t id) const {
  const sMacroEntry* e = Entry(id);
  return e && e->inMenu;
}

bool cMacroManager::IsModified(uint16_t id) const {
  const sMacroEntry* e = Entry(id);
  return e && e->modified;
}

// Destroys the script object but leaves its file on disk; DeleteMacroFile has to be called before
// this, while the entry exists. The freed id is not reused until Renumber runs.
bool cMacroManager::RemoveMacro(uint16_t id) {
  if (id == macroman_local::kDefaultId || !Entry(id)) return false;
  m_entries.erase(id);
  // The ids in use are the first `count` elements from element 0 (1 without a default macro).
  size_t start = m_hasDefault ? 0 : 1;
  for (size_t i = start; i < start + static_cast<size_t>(m_count) && i < m_order.size(); ++i)
    if (m_order[i] == id) {
      m_order.erase(m_order.begin() + static_cast<long>(i));
      break;
    }
  --m_count;
  return true;
}

// Compares names with letter case, unlike the search by file name. Among equal names the lowest id
// wins, because the map is walked in id order.
cMacroScript* cMacroManager::FindMacroByName(const char* name) const {
  if (!name) return nullptr;
  for (const auto& [id, e] : m_entries)
    if (e.script->GetName() == name) return e.script.get();
  return nullptr;
}

cMacroScript* cMacroManager::FindMacroById(uint16_t id) const {
  const sMacroEntry* e = Entry(id);
  return e ? e->script.get() : nullptr;
}

cMacroScript* cMacroManager::FindMacroByFileName(const char* fileName) const {
  if (!fileName) return nullptr;
  for (const auto& [id, e] : m_entries)
    if (macroman_local::SameFileName(e.script->GetFileName(), fileName)) return e.script.get();
  return nullptr;
}

uint16_t cMacroManager::FindIdOf(const cMacroScript* script) const {
  for (const auto& [id, e] : m_entries)
    if (e.script.get() == script) return id;
  return 0;
}

bool cMacroManager::DeleteMacroFile(uint16_t id) {
  sMacroEntry* e = Entry(id);
  return e && DeleteFileA(e->script->Path().c_str());
}

// True means the user acknowledged the message and the caller may go on with the next macro; false
// makes the save loops stop.
bool cMacroManager::ReportSaveFailure(uint16_t id) {
  sMacroEntry* e = Entry(id);
  if (!e) {
    AssertionFailed("Unknown macro", macroman_local::kMacManModule, 640);
    return false;
  }
  std::string text = "Macro '" + e->script->GetName() + "' failed to save";
  int answer = TheBrowserApp() ? TheBrowserApp()->DoMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION, 0)
                               : MessageBoxA(nullptr, text.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
  return answer == IDOK;
}

// Returns 0 when the loop ran to the end, even if some saves failed and were acknowledged;
// otherwise the id of the macro it stopped at.
uint16_t cMacroManager::SaveAllMacros() {
  for (auto& [id, e] : m_entries)
    if (!e.script->Save(nullptr, true) && !ReportSaveFailure(id)) return id;
  return 0;
}

uint16_t cMacroManager::SaveModifiedMacros() {
  for (auto& [id, e] : m_entries)
    if (e.modified && !e.script->Save(m_directory.c_str(), true) && !ReportSaveFailure(id)) return id;
  return 0;
}

// Adds macros to those present, or replaces them all with `reset`. A file that already has a
// macro, or that fails to load, is skipped and the rest go on.
void cMacroManager::LoadMacros(const std::vector<std::pair<std::string, bool>>* list, bool reset, bool readBodies) {
  if (reset) {
    m_entries.clear();
    m_order.assign(1, macroman_local::kDefaultId);
    m_nextId = m_firstId;
    m_count = 0;
    m_hasDefault = false;
  }
  // Declared outside the branch because `list` points to it until the end of the method.
  std::vector<std::pair<std::string, bool>> scanned;
  if (!list) {
    // Every ".mac" file of the directory, in any letter case, in the order the folder gives.
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((m_directory + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && macroman_local::EndsWithMac(found.cFileName))
          scanned.emplace_back(found.cFileName, true);
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
    list = &scanned;
  }
  for (const auto& [file, inMenu] : *list) {
    if (m_nextId >= 32767) break;
    if (FindMacroByFileName(file.c_str())) continue;
    auto* script = new cMacroScript;
    script->SetFileName(file.c_str());
    if (!script->Load(m_directory.c_str(), readBodies)) {
      delete script;
      continue;
    }
    // This file name selects the default slot, so the macro takes no regular id and its menu flag
    // from the list is not used.
    if (macroman_local::SameFileName(file, "default.mac")) {
      SetDefaultMacro(script, false);
    } else if (!AddMacro(script, false, inMenu)) {
      delete script;
    }
  }
}

// Writes the version 2, then four lines for each macro: ordinal, name length, file name, menu
// flag; -1 ends the list. A first macro "a.mac" shown in the menu gives 0, 5, a.mac, 1.
bool cMacroManager::WriteManagerFile(const char* path) {
  if (path) m_managerFile = path;
  if (m_managerFile.empty()) return false;
  std::string out = "2\n";
  long ordinal = 0;
  size_t start = m_hasDefault ? 0 : 1;
  for (size_t i = start; i < start + static_cast<size_t>(m_count) && i < m_order.size(); ++i) {
    const sMacroEntry* e = Entry(m_order[i]);
    if (!e) continue;
    if (!e->script) {
      AssertionFailed("Macro without script", macroman_local::kMacManModule, 900);
      continue;
    }
    const std::string& file = e->script->GetFileName();
    // The ordinal advances only for macros really written, so the numbers have no gaps;
    // ReadManagerFile rejects a file whose ordinals do not run 0, 1, 2.
    out += std::to_string(ordinal++) + "\n" + std::to_string(file.size()) + "\n" + file + "\n" +
           std::to_string(e->inMenu ? 1 : 0) + "\n";
  }
  out += "-1\n";
  return macroman_local::WriteWhole(m_managerFile, out);
}

// Parses the whole file into a list before calling LoadMacros, so a malformed file returns false
// with the macros untouched, even with `reset`.
bool cMacroManager::ReadManagerFile(const char* path, bool reset) {
  m_managerFile = path ? std::string(path) : (m_directory.empty() ? std::string() : m_directory + "\\PILVO.MGR");
  if (m_managerFile.empty()) return false;
  HANDLE h = CreateFileA(m_managerFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(h);
  size_t at = 0;
  // Reads one decimal line and moves past its line feed. It fails at the end of the text, on a
  // line without line feed or longer than 127 characters, and on one that does not start with a
  // number.
  auto number = [&](long* out) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos || end - at > 127) return false;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    char* stop = nullptr;
    *out = strtol(line.c_str(), &stop, 10);
    return stop != line.c_str();
  };
  long version = 0;
  if (!number(&version) || version != 2) return false;
  std::vector<std::pair<std::string, bool>> list;
  long ordinal = 0;
  if (!number(&ordinal)) return false;
  while (ordinal != -1) {
    if (ordinal != static_cast<long>(list.size())) return false;
    long length = 0;
    // The extra 1 is the line feed after the name; the test keeps both the name and that step
    // inside the text.
    if (!number(&length) || length < 0 || at + static_cast<size_t>(length) + 1 > text.size()) return false;
    std::string file = text.substr(at, static_cast<size_t>(length));
    at += static_cast<size_t>(length) + 1;
    long inMenu = 0;
    if (!number(&inMenu)) return false;
    list.emplace_back(file, inMenu != 0);
    if (!number(&ordinal)) return false;
  }
  LoadMacros(&list, reset, false);
  return true;
}

void cMacroManager::FillMacroMenu(HMENU menu, int position) {
  // Each deletion moves the following items up to the same position, so this empties the menu from
  // there to its end. It stops when no item is left at that position.
  while (DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION)) {
  }
  int n = m_count - (m_hasDefault ? 1 : 0);
  if (n <= 0) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  cKeyBindingManager* keys = TheKeyBindingManager();
  if (!keys) AssertionFailed("No key bindings", macroman_local::kMacManModule, 1100);
  for (int i = 1; i <= n && i < static_cast<int>(m_order.size()); ++i) {
    const sMacroEntry* e = Entry(m_order[static_cast<size_t>(i)]);
    if (!e || !e->inMenu) continue;
    std::string text = e->script->GetName();
    // A tab in a menu text starts the shortcut column, so the name is cut there. The key lookup
    // below still uses the full name: "Sort\tAll" bound to Ctrl+K shows as "Sort\tCtrl+K".
    size_t tab = text.find('\t');
    if (tab != std::string::npos) text.erase(tab);
    std::string keyText;
    if (keys && keys->MacroKeyText(e->script->GetName(), &keyText)) text += "\t" + keyText;
    AppendMenuA(menu, MF_STRING | (e->script->IsRunnable() ? MF_ENABLED : MF_GRAYED), e->id, text.c_str());
  }
}

UINT cMacroManager::GetHelpMessage() {
  static const UINT message = RegisterWindowMessageA("ZIRA21_DebugHelp");
  return message;
}

// Kind 44 is looked up by its value, the other kinds by the kind alone: (44, 147) gives 20630, and
// (303, any value) gives 20606.
uint16_t cMacroManager::MapHelpTopic(int kind, int value) {
  if (kind == 44) {
    for (const auto& t : macroman_local::kDialogTopics)
      if (t.kind == value) return t.context;
    return 0;
  }
  for (const auto& t : macroman_local::kHelpTopics)
    if (t.kind == kind) return t.context;
  return 0;
}

BOOL cMacroManager::ShowScriptHelp(HWND frame, WPARAM kind, LPARAM value) {
  const char* file = m_helpFile.c_str();
  int k = static_cast<int>(kind);
  if (k == 46) {
    // The value is the address of the keyword: only a request from this very thread is taken.
    if (InSendMessage() || !value) {
      QuillTrace("macros: help keyword request refused (not from this thread)");
      return FALSE;
    }
    return WinHelpA(frame, file, HELP_KEY, static_cast<ULONG_PTR>(value));
  }
  if (k == 49) return WinHelpA(frame, file, HELP_CONTEXT, 20599);
  // Value 2 of kind 44 has no entry in kDialogTopics, so it must be caught before the lookup. The
  // contents are opened first, then the search command is sent to the help window.
  if (k == 50 || (k == 44 && value == 2)) {
    WinHelpA(frame, file, HELP_CONTENTS, 0);
    return WinHelpA(frame, file, HELP_COMMAND, reinterpret_cast<ULONG_PTR>("Search()"));
  }
  uint16_t context = MapHelpTopic(k, static_cast<int>(value));
  return context ? WinHelpA(frame, file, HELP_CONTEXT, context) : WinHelpA(frame, file, HELP_CONTENTS, 0);
}

void cMacroManager::OpenOrganizer(uint16_t id) {
  // With an organizer already open, `id` is ignored and its selection stays as it is.
  if (m_organizer) {
    if (m_organizer->Window()) SetFocus(m_organizer->Window());
    return;
  }
  new cMacroOrganizer(id, this);  // it keeps itself in m_organizer until its window goes
}
