// The recent-project list (its INI section and its items in the Project menu), the link between the
// open project and the source parser, the Java class path the Java tools see, the package
// information of Java members and the relay of context-help requests.
#include <windows.h>

#include <pf/crt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "atrium/standin.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace recent {

// Keeps the recent-project paths in one list, oldest first, which is loaded from and saved to an
// INI section and shown as menu items whose command ids are offsets into that list. It also ties
// the open project to the source parser through one link pointer: a routine acquires the parser
// project, works on it and releases it, and does nothing to the parser when there is no link.
// Switching databases waits until parsing has stopped, by posting the request again. For Java
// projects it derives packages, class files and class path entries from the members, and swaps
// CLASSPATH in and out around a tool run.
constexpr int kMaxEntries = 8;
constexpr UINT kFirstCommand = 5550;
constexpr char kSection[] = "ProjectMRUList32";

std::list<std::string> g_entries;  // oldest first
// Points at a byte owned by whoever called SetHostStateByte. While it is nonzero,
// FILLLASTPROJECTLISTMENU leaves the menu alone.
const BYTE* g_hostState = nullptr;
HMENU g_menuOf = nullptr;  // the Project menu that holds the items
int g_menuCount = -1;      // its item count after the first item was appended

roster::ParserLink* g_link = nullptr;
// Set once a stop has been requested, so that the repeated messages of PILVOPARSECANCELLED do not
// request it again.
bool g_cancelLatch = false;
char g_changeName[MAX_PATH];  // lives as long as the library: the deferred message carries it
char g_savedClassPath[1024];
bool g_classPathSaved = false;

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

std::string WithExtension(const std::string& path, const char* ext) {
  std::size_t dot = path.find_last_of('.'), slash = path.find_last_of('\\');
  // A dot before the last backslash belongs to a folder: `C:\a.b\proj` gets the extension appended
  // instead of being cut at `C:\a`.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

bool EndsNoCase(const char* s, const char* ext) {
  std::size_t n = s ? std::strlen(s) : 0, e = std::strlen(ext);
  // The length test comes first and keeps `s + n - e` from pointing before the string; a null `s`
  // counts as length 0.
  return n >= e && lstrcmpiA(s + n - e, ext) == 0;
}

// Opens the parser database that belongs to the project file (".BRO" beside it).
void OpenDatabase(roster::ParserProject* p, const char* projectFile) {
  std::string bro = WithExtension(projectFile, ".BRO");
  if (Exists(bro.c_str())) {
    roster::StatusText("Loading parsed information", 1);
    // A database that does not open is replaced by a new one, so the project still gets parser
    // data.
    if (!p->OpenDatabase(bro.c_str())) p->CreateDatabase(bro.c_str());
    roster::StatusText("", 1);
  } else {
    p->CreateDatabase(bro.c_str());
  }
}

}  // namespace recent

namespace roster {

void SetHostStateByte(const BYTE* state) { recent::g_hostState = state; }
int RecentProjectCount() { return static_cast<int>(recent::g_entries.size()); }
// Index 0 is the oldest entry; a negative or too large index gives null. The pointer lasts only
// until that entry is erased, which ADDLASTPROJECTLISTENTRY also does when it moves an entry.
const char* RecentProject(int index) {
  for (const std::string& e : recent::g_entries)
    if (index-- == 0) return e.c_str();
  return nullptr;
}
void ClearRecentProjectList() { recent::g_entries.clear(); }

void ReadRecentProjectList(const char* iniPath) {
  if (!iniPath) return;
  for (int i = 0;; ++i) {
    char key[32], value[MAX_PATH];
    // The first key is spelled with a small l here and a capital L in the writer. INI key names
    // ignore letter case, so both name the same entry.
    std::snprintf(key, sizeof key, i == 0 ? "lastProject%d" : "LastProject%d", i);
    GetPrivateProfileStringA(recent::kSection, key, "Unknown", value, sizeof value, iniPath);
    // The default doubles as the end mark: the writer fills unused slots with the same word, so
    // reading stops at the first missing or unused slot.
    if (std::strcmp(value, "Unknown") == 0) break;
    bool known = false;
    for (const std::string& e : recent::g_entries)
      if (lstrcmpiA(e.c_str(), value) == 0) known = true;
    // Known paths are skipped because adding one again would move it to the newest place and upset
    // the order already in the list.
    if (!known && recent::Exists(value)) ADDLASTPROJECTLISTENTRY(value);
  }
}

bool WriteRecentProjectList(const char* iniPath) {
  if (!iniPath) return false;
  bool ok = true;
  auto it = recent::g_entries.begin();
  // All eight slots are written, so a shorter list leaves no old paths behind: with three entries,
  // LastProject3 to LastProject7 become "Unknown". One failed write does not stop the others.
  for (int i = 0; i < recent::kMaxEntries; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "LastProject%d", i);
    const char* value = it != recent::g_entries.end() ? (it++)->c_str() : "Unknown";
    if (!WritePrivateProfileStringA(recent::kSection, key, value, iniPath)) ok = false;
  }
  return ok;
}

CPrjNamedItem* OpenProjectGroup(CProjectmDoc* doc, const char* projectFile) {
  char name[MAX_PATH];
  GETPROJECTNAME(name);
  HostLoadProjectState(name);
  auto* group = new CPrjNamedItem(projectFile);
  group->AttachToParent(doc->root, false);
  // Only a group opened while the root is still current becomes the current one; groups opened
  // later leave the choice alone.
  if (doc->currentGroup == doc->root) doc->currentGroup = group;
  if (!recent::g_link) return group;
  ParserProject* p = recent::g_link->AcquireProject();
  if (!p) return group;
  std::string bro = recent::WithExtension(projectFile, ".BRO");
  if (!recent::Exists(bro.c_str())) {
    // A waiting "open project" message would reach the parser while its new database is made: it
    // is taken out and posted again afterwards.
    MSG waiting{};
    HWND main = MainWindow();
    // The filter 0x802 to 0x802 takes out just that message and leaves the rest of the queue in
    // place.
    bool held = PeekMessageA(&waiting, main, 0x802, 0x802, PM_REMOVE) != FALSE;
    p->CreateDatabase(bro.c_str());
    if (held) PostMessageA(waiting.hwnd, waiting.message, waiting.wParam, waiting.lParam);
  } else {
    StatusText("Loading parsed information", 1);
    if (!p->OpenDatabase(bro.c_str())) p->CreateDatabase(bro.c_str());
    StatusText("", 1);
  }
  p->Release();
  return group;
}

void ReleaseParserFiles() {
  CProjectmDoc* d = ProjectDocument();
  if (!d || !d->root) return;
  ParserProject* p = recent::g_link ? recent::g_link->AcquireProject() : nullptr;
  // Every group of the tree, sub-projects included.
  std::vector<CPrjItem*> pending{d->root};
  while (!pending.empty()) {
    CPrjItem* at = pending.back();
    pending.pop_back();
    for (CPrjItem* i = static_cast<CPrjGroupItem*>(at)->firstChild; i; i = i->next) {
      if (i->IsGroupItem()) {
        pending.push_back(i);
        continue;
      }
      auto* item = static_cast<CPrjFileItem*>(i);
      if (p && item->parserFile) p->ReleaseFile(item->parserFile);
      // Cleared even when there is no parser to release it to, so that no later call uses an old
      // handle.
      item->parserFile = nullptr;
    }
  }
  if (p) p->Release();
}

void CloseParserDatabase() {
  ParserProject* p = recent::g_link ? recent::g_link->AcquireProject() : nullptr;
  if (!p) return;
  p->CloseDatabase();
  p->Release();
}

void SetParserLink(ParserLink* link) { recent::g_link = link; }
ParserLink* CurrentParserLink() { return recent::g_link; }

void ParserTarget(uint32_t out[8]) {
  const tagALL_OPT& o = Options().current->opt;
  std::string cc = ComposeText(1);
  auto has = [&](const char* sw) {
    // Blanks on both sides make this a whole-word test: in " -ff -ND " the search for " -f " fails
    // while " -ff " is found.
    std::string pad = " " + cc + " ";
    return pad.find(std::string(" ") + sw + " ") != std::string::npos;
  };
  int model = o.model.memoryModel;
  // Model letters t s m c l: small 2, medium 4, compact 3, large 5.
  out[0] = model == 1 ? 2 : model == 2 ? 4 : model == 3 ? 3 : model == 4 ? 5 : 0;
  int t = o.targetType;
  switch (t) {
    case 0: case 5: case 12: out[1] = 3; break;
    case 1: out[1] = 4; break;
    case 2: case 4: case 13: case 16: case 18: case 19: case 20: case 22: case 23: out[1] = 5; break;
    case 3: case 17: case 21: out[1] = 6; break;
    case 6: case 7: out[1] = 1; break;
    case 8: case 15: out[1] = 2; break;
    case 9: case 10: case 11: case 14: case 24: case 25: out[1] = 7; break;
    default: out[1] = 0;
  }
  int cpu = o.codeGen.targetCpu;
  // Shifts 0 to 4 up to 1 to 5, which leaves 0 for a value outside that range.
  out[2] = cpu >= 0 && cpu <= 4 ? static_cast<uint32_t>(cpu + 1) : 0;
  out[3] = has("-ff") ? 1 : 0;
  out[4] = cpu != 0 ? 1 : 0;
  out[5] = o.source.charBehavior == 1 ? 1 : 0;
  out[6] = has("-f") ? 1 : 0;
  out[7] = has("-ND") ? 1 : 0;
}

int KelmMode() {
  using ModeProc = int (*)();
  // The statics load the library and look up the export on the first call only; a failure is
  // remembered too, and the answer is then 0.
  static HMODULE services = LoadLibraryA("concierge");
  static auto mode = services ? reinterpret_cast<ModeProc>(GetProcAddress(services, "GetKelmMode")) : nullptr;
  return mode ? mode() : 0;
}

ServicesLookup g_servicesLookup = nullptr;

void SetServicesLookup(ServicesLookup lookup) { g_servicesLookup = lookup; }

// An export of the environment services by name, or null while they do not have it (without the
// services there is no dialog to show and no command to set).
FARPROC ServicesEntry(const char* name) {
  // The installed lookup goes first; the library is tried only when there is no lookup or it does
  // not know the name.
  if (g_servicesLookup)
    if (FARPROC f = g_servicesLookup(name)) return f;
  static HMODULE services = LoadLibraryA("concierge");
  return services ? GetProcAddress(services, name) : nullptr;
}

void ResourceCommands() {
  if (auto rc = reinterpret_cast<void (*)()>(ServicesEntry("SetRCCmds"))) rc();
}

int EditProjectDialog(int creating) {
  auto dlg = reinterpret_cast<int (*)(int)>(ServicesEntry("ProjectEditDlg"));
  // Without the dialog the answer is 0. CREATENEWPROJECT and EDITCURRENTPROJECT take anything but
  // 1 as cancelled.
  return dlg ? dlg(creating) : 0;
}

void BuildCommands(int projectOpen, int makeInside) {
  if (auto allow = reinterpret_cast<void (*)(int, int)>(ServicesEntry("AllowBuildCommands"))) allow(projectOpen, makeInside);
}

void VersionControl(const char* configFile, const char* directory) {
  auto setConfig = reinterpret_cast<void (*)(const char*)>(ServicesEntry("setVCSConfigFileName"));
  auto setDir = reinterpret_cast<void (*)(const char*)>(ServicesEntry("setVCSDirectory"));
  auto query = reinterpret_cast<int (*)()>(ServicesEntry("queryConfig"));
  auto allow = reinterpret_cast<void (*)(int)>(ServicesEntry("AllowVersioningCmds"));
  if (configFile && setConfig) setConfig(configFile);
  if (directory && setDir) setDir(directory);
  // The query is left out in one case: an empty configuration name with no directory, or an empty
  // one. A null name still queries, as does an empty name with a directory.
  if (!configFile || *configFile || (directory && *directory)) {
    int configured = query ? query() : 0;
    if (allow) allow(configured);
  }
}

void AddRunTargetPage(const char* fullName) {
  if (GETPROJECTTYPE() != 25 || !recent::EndsNoCase(fullName, ".html")) return;
  tagOPTION_SETS& s = Options();
  // The first page added wins; a program name already set is not replaced.
  if (*s.current->var.Text(varopt::kProgramName)) return;
  std::string dir = GETPROJECTDIRECTORY();
  const char* rel = fullName;
  // The case-blind prefix test turns a page inside the project folder into a relative name: with
  // `C:\p\` as the folder, `C:\p\web\a.html` is stored as `web\a.html`. Pages elsewhere keep the
  // full path.
  if (!dir.empty() && std::strlen(fullName) > dir.size() && lstrcmpiA(std::string(fullName, dir.size()).c_str(), dir.c_str()) == 0)
    rel = fullName + dir.size();
  // Written to all option sets, so switching sets does not lose the page.
  for (tagOPTION_SET& set : s.slot) set.var.SetText(varopt::kProgramName, rel);
  MarkProjectUpdate(0x010);
  if (CProjectmDoc* d = ProjectDocument()) d->Notify("update");
}

}  // namespace roster

// Moves a path to the newest place or adds it there, without regard to letter case. `path` must
// not point into the list itself, since the matching entry is erased before `path` is copied.
void ADDLASTPROJECTLISTENTRY(const char* path) {
  if (!path || !*path) return;
  bool found = false;
  for (auto it = recent::g_entries.begin(); it != recent::g_entries.end();)
    if (lstrcmpiA(it->c_str(), path) == 0) {
      it = recent::g_entries.erase(it);
      found = true;
    } else {
      ++it;
    }
  // Only a new path can push out the oldest one; a path found above has already freed its own
  // place.
  if (!found && static_cast<int>(recent::g_entries.size()) >= recent::kMaxEntries) recent::g_entries.pop_front();
  try {
    recent::g_entries.emplace_back(path);
  } catch (...) {
    roster::StatusText("Insufficient memory to complete operation.", 3);
  }
}

void FILLLASTPROJECTLISTMENU(void) {
  if (recent::g_hostState && *recent::g_hostState) return;
  if (recent::g_entries.empty()) return;
  HMENU bar = roster::MainMenu();
  HMENU menu = bar ? GetSubMenu(bar, 1) : nullptr;
  if (!menu) return;
  // Another menu handle means a menu without our items, so the separator and the first item have
  // to be appended afresh.
  if (menu != recent::g_menuOf) {
    recent::g_menuOf = menu;
    recent::g_menuCount = -1;
  }
  // Counts down while the list runs from oldest to newest: with three existing projects the oldest
  // shows 3 and the newest 1.
  int number = static_cast<int>(recent::g_entries.size());
  UINT id = recent::kFirstCommand;
  for (auto it = recent::g_entries.begin(); it != recent::g_entries.end(); --number) {
    // The old item with this id goes first, otherwise every refill would add a second one.
    RemoveMenu(menu, id, MF_BYCOMMAND);
    if (!recent::Exists(it->c_str())) {
      it = recent::g_entries.erase(it);
      continue;
    }
    char shortPath[MAX_PATH];
    CondensePathStr(it->c_str(), shortPath, 40, 0, 1);
    char text[MAX_PATH + 8];
    std::snprintf(text, sizeof text, "&%d %s", number, shortPath);
    if (recent::g_menuCount < 0) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, id, text);
      recent::g_menuCount = GetMenuItemCount(menu);
    } else {
      // The position is that of the first item ever appended, so each newer project lands above
      // the older ones. If the menu held 12 items after that append, all later inserts go to
      // position 11.
      InsertMenuA(menu, static_cast<UINT>(recent::g_menuCount - 1), MF_BYPOSITION | MF_STRING, id, text);
    }
    // Advanced only for entries that stay, which keeps an id equal to 5550 plus the entry's index
    // in the list, as GETPROJECTNAMEFROMMENUCMD expects.
    ++id;
    ++it;
  }
  // Entries dropped for missing files leave the ids above the last one unused: their old items go
  // too, so that no stale project stays in the menu.
  for (UINT stale = id; stale < recent::kFirstCommand + static_cast<UINT>(recent::kMaxEntries); ++stale)
    RemoveMenu(menu, stale, MF_BYCOMMAND);
}

BOOL GETPROJECTNAMEFROMMENUCMD(int command, char* buffer) {
  if (buffer) buffer[0] = '\0';
  // 5558 passes this test but means index 8, one past a full list, so the null check below turns
  // it away.
  if (command < static_cast<int>(recent::kFirstCommand) || command > 5558) return FALSE;
  const char* entry = roster::RecentProject(command - static_cast<int>(recent::kFirstCommand));
  if (!entry) return FALSE;
  // A copy is needed because ADDLASTPROJECTLISTENTRY erases the entry that `entry` points into.
  std::string copy = entry;
  if (buffer) roster::CopyField(buffer, MAX_PATH, copy.c_str());
  // Choosing a project makes it the newest and shifts the indexes of others, so the menu must be
  // filled again before its ids are mapped once more.
  ADDLASTPROJECTLISTENTRY(copy.c_str());
  return TRUE;
}

BOOL GETLASTPROJECTNAMEFROMMENUCMD(char* buffer) {
  if (buffer) buffer[0] = '\0';
  if (recent::g_entries.empty()) return FALSE;
  if (buffer) roster::CopyField(buffer, MAX_PATH, recent::g_entries.back().c_str());
  return TRUE;
}

// The parser link.

int PILVOPARSECANCELLED(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  atrium::standin::Log("roster", "PILVOPARSECANCELLED 0x%x %lu", msg, static_cast<unsigned long>(wp & 0xFFFF));
  long chosen;
  // An answer configured for this call is returned before the message queue or the parser is
  // touched.
  if (atrium::standin::Lookup("roster", "PILVOPARSECANCELLED", chosen)) return static_cast<int>(chosen);
  int mode = roster::KelmMode();
  MSG waiting;
  // Takes out a waiting copy of the same message, so that reposting below does not pile up
  // duplicates.
  if (PeekMessageA(&waiting, hwnd, msg, msg, PM_NOREMOVE) && waiting.wParam == wp)
    PeekMessageA(&waiting, hwnd, msg, msg, PM_REMOVE);
  if (mode & 1) {
    if (!recent::g_cancelLatch) {
      CANCELPILVOPARSE();
      recent::g_cancelLatch = true;
    }
    // While the parser is busy the request is put back in the queue and FALSE tells the caller to
    // give up for now; handling the message later is the next attempt.
    PostMessageA(hwnd, msg, wp, lp);
    return FALSE;
  }
  // The parser is idle, so the next busy period may request a stop again.
  recent::g_cancelLatch = false;
  return TRUE;
}

void CANCELPILVOPARSE(void) {
  if (!recent::g_link) return;
  if (roster::ParserProject* p = recent::g_link->AcquireProject()) {
    p->StopParsing();
    p->Release();
  }
}

void CHANGEPILVOPROJECT(const char* projectFile) {
  // Copied to static storage because the reposted message carries this pointer after the function
  // has returned.
  roster::CopyField(recent::g_changeName, sizeof recent::g_changeName, projectFile ? projectFile : "");
  // Nothing has been changed yet at this point, so a postponed request leaves the old database
  // open and in use.
  if (!PILVOPARSECANCELLED(roster::MainWindow(), 0x826, 0, reinterpret_cast<LPARAM>(recent::g_changeName))) return;
  if (!recent::g_link) return;
  roster::ParserProject* p = recent::g_link->AcquireProject();
  if (!p) return;
  p->CloseDatabase();
  recent::OpenDatabase(p, recent::g_changeName);
  // Released before the two calls below, which acquire the parser project themselves, and acquired
  // again afterwards for the members.
  p->Release();
  UPDATEPILVOINCLUDES();
  SendParserTarget();
  p = recent::g_link->AcquireProject();
  if (!p) return;
  CProjectmDoc* d = roster::ProjectDocument();
  if (d && d->currentGroup) {
    for (CPrjItem* i = d->currentGroup->firstChild; i; i = i->next) {
      if (i->IsGroupItem()) continue;
      auto* item = static_cast<CPrjFileItem*>(i);
      FILENODE& n = item->node;
      // Dependencies found by the parser or the compiler, and members in state 1, are not
      // registered as sources to parse.
      bool ordinary = !(n.flags & (kNodeParserDep | kNodeCompilerDep)) && n.moduleState != 1;
      bool parsable = false;
      for (const char* ext : {".CPP", ".CXX", ".CC", ".CP", ".C", ".JAVA"})
        if (recent::EndsNoCase(n.name, ext)) parsable = true;
      if (ordinary && parsable) {
        // The old handle is given back before it is overwritten. Other members are registered only
        // if they have none yet.
        if (item->parserFile) p->ReleaseFile(item->parserFile);
        item->parserFile = p->RegisterFile(n.name, true);
      } else if (!item->parserFile) {
        item->parserFile = p->RegisterFile(n.name, false);
      }
      if (item->parserFile && p->FileState(item->parserFile) == 0)
        n.flags |= kNodeParsed;
      else
        n.flags &= ~kNodeParsed;
    }
    d->Notify("update");
  }
  p->Release();
}

void UPDATEPILVOPROJECT(void) {
  if (!recent::g_link) return;
  roster::ParserProject* p = recent::g_link->AcquireProject();
  if (!p) return;
  CProjectmDoc* d = roster::ProjectDocument();
  // Turned off during the parser's refresh; one "update" notice afterwards covers all its changes,
  // and parsing starts only once the document is up to date.
  if (d) d->refresh = false;
  p->Refresh(0);
  if (d) {
    d->Notify("update");
    d->refresh = true;
  }
  p->StartParsing();
  p->Release();
}

void POSTUPDATEPILVOPROJECT(WPARAM wp, LPARAM lp) {
  if (HWND main = roster::MainWindow()) PostMessageA(main, 0x814, wp, lp);
}

void UPDATEPILVOINCLUDES(void) {
  if (!recent::g_link) return;
  roster::ParserProject* p = recent::g_link->AcquireProject();
  if (!p) return;
  tagOPTION_SET& c = *roster::Options().current;
  uint32_t word = 0;
  // Copied bytewise because the word is addressed by a byte offset into the option record, not as
  // a typed field.
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(&c.opt) + kProjectOptionWordOffset, sizeof word);
  p->SetIncludes(c.var.Text(varopt::kIncludeDirs), 1, c.var.Text(varopt::kParserText), word);
  p->Release();
}

void SendParserTarget(void) {
  if (!recent::g_link) return;
  roster::ParserProject* p = recent::g_link->AcquireProject();
  if (!p) return;
  uint32_t target[8];
  roster::ParserTarget(target);
  p->SetTarget(target, roster::Options().current->var.Text(varopt::kDefines));
  p->Release();
}

void CloseAndResetCurrentProject(void) {
  CLEARMODULELIST();
  CProjectmDoc* d = roster::ProjectDocument();
  if (!d) return;
  roster::ParserProject* p = recent::g_link ? recent::g_link->AcquireProject() : nullptr;
  bool members = false;
  if (d->currentGroup)
    for (CPrjItem* i = d->currentGroup->firstChild; i; i = i->next) {
      if (i->IsGroupItem()) continue;
      members = true;
      auto* item = static_cast<CPrjFileItem*>(i);
      // File handles go back to the parser before its database is closed further down.
      if (p && item->parserFile) p->ReleaseFile(item->parserFile);
      item->parserFile = nullptr;
    }
  // A group without file members leaves the database open.
  if (p && members) p->CloseDatabase();
  if (p) p->Release();
  d->selection.clear();
  d->OnNewDocument();
}

// The Java class path.

namespace recent {
// True when the entry stands in the ';'-separated list (letter case and surrounding blanks aside).
bool ListHas(const std::string& list, const std::string& entry) {
  auto trim = [](std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  std::string want = trim(entry);
  std::size_t at = 0;
  // `<=` lets the loop see an empty last element, so an empty entry counts as present in an empty
  // list. Moving to `end + 1` after the last element ends the loop.
  while (at <= list.size()) {
    std::size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    if (lstrcmpiA(trim(list.substr(at, end - at)).c_str(), want.c_str()) == 0) return true;
    at = end + 1;
  }
  return false;
}

void PutBoth(const std::string& assignment) {
  // The assignment must contain '='. The split is at the first one, so a value may hold further
  // '=' characters.
  std::string name = assignment.substr(0, assignment.find('='));
  std::string value = assignment.substr(name.size() + 1);
  SetEnvironmentVariableA(name.c_str(), value.c_str());
  roster::SecondRuntimePutEnv(assignment.c_str());
}
}  // namespace recent

BOOL SetClassPathEnvironment(void) {
  atrium::standin::Log("roster", "SetClassPathEnvironment");
  // A second call before RestoreClassPathEnvironment changes nothing, which keeps the saved value
  // the original one and not our own.
  if (recent::g_classPathSaved) return FALSE;
  char current[1024];
  DWORD n = GetEnvironmentVariableA("CLASSPATH", current, sizeof current);
  bool defined = n > 0 && n < sizeof current;
  roster::CopyField(recent::g_savedClassPath, sizeof recent::g_savedClassPath, defined ? current : "");
  recent::g_classPathSaved = true;
  tagALL_VAROPT& v = roster::Options().current->var;
  // The project's include directories replace the inherited class path; only when they are empty
  // is the inherited one used. The output directory is then added if it is not listed yet.
  std::string entries = *v.Text(varopt::kIncludeDirs) ? v.Text(varopt::kIncludeDirs) : recent::g_savedClassPath;
  std::string out = v.Text(varopt::kOutputDir);
  if (!out.empty() && !recent::ListHas(entries, out)) {
    if (!entries.empty()) entries += ";";
    entries += out;
  }
  // The limit covers name and '=' too: CLASSPATH= takes 10 characters and leaves 1013 for the
  // list, _TESK_CLASSPATH= takes 16 and leaves 1007.
  std::string cp = ("CLASSPATH=" + entries).substr(0, 1023), tesk = ("_TESK_CLASSPATH=" + entries).substr(0, 1023);
  recent::PutBoth(cp);
  recent::PutBoth(tesk);
  return TRUE;
}

void RestoreClassPathEnvironment(void) {
  atrium::standin::Log("roster", "RestoreClassPathEnvironment");
  // Without a preceding successful SetClassPathEnvironment there is nothing to put back, so an
  // extra call does no harm.
  if (!recent::g_classPathSaved) return;
  if (*recent::g_savedClassPath) {
    recent::PutBoth(std::string("CLASSPATH=") + recent::g_savedClassPath);
  } else {
    // It was not defined before: it goes again rather than staying as an empty definition.
    SetEnvironmentVariableA("CLASSPATH", nullptr);
    roster::SecondRuntimePutEnv("CLASSPATH=");
  }
  recent::PutBoth("_TESK_CLASSPATH=");
  recent::g_savedClassPath[0] = '\0';
  recent::g_classPathSaved = false;
}

void MakePathFromPackage(char* buffer, int size, const char* package) {
  if (!buffer || size <= 0) return;
  std::string p = package ? package : "";
  for (char& c : p)
    if (c == '.') c = '\\';
  if (!p.empty()) p += ".class";
  roster::CopyField(buffer, static_cast<std::size_t>(size), p.c_str());
}

namespace recent {
// Joins the package folders and the source's base name: package `a.b` and source `C:\s\Foo.java`
// give `a\b\Foo.class`. With no package the result is just `Foo.class`.
void MakeClassFilePath(char* buffer, int size, const char* package, const char* source) {
  std::string p = package ? package : "";
  for (char& c : p)
    if (c == '.') c = '\\';
  std::string file = BASEOF(source);
  std::size_t dot = file.find_last_of('.');
  if (dot != std::string::npos) file.resize(dot);
  if (!p.empty()) p += '\\';
  p += file + ".class";
  roster::CopyField(buffer, static_cast<std::size_t>(size), p.c_str());
}

// Extends the caller's list in place. Only a real addition marks 0x004 and 0x010, for which
// UPDATEPROJECT writes the makefile and the option file.
void AddClassPathEntry(const char* entry, char* list, int size) {
  if (ListHas(list, entry)) return;
  std::string l = list;
  if (!l.empty()) l += ";";
  l += entry;
  roster::CopyField(list, static_cast<std::size_t>(size), l.c_str());
  roster::MarkProjectUpdate(0x014);
}

bool ScanJavaPackage(char* classPath, int size, char* packageOut, FILENODE* n) {
  // Members that are not Java sources of the project itself count as done: true means carry on,
  // and false makes MaintainProjectPackageInfo stop.
  if ((n->flags & (kNodeParserDep | kNodeCompilerDep)) || n->moduleState == 1 || n->kind != 0 || !EndsNoCase(n->name, ".JAVA"))
    return true;
  char package[MAX_PATH] = "";
  // 0: nothing but comments, 1: a package statement, 2: code before any package statement (a
  // class of the unnamed package); 3 and up are failures (4: out of memory).
  int code = ScanPackage(n->name, package, sizeof package);
  if (code >= 3) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, code == 4 ? "Out of memory scanning file \"%s\"!" : "Unexpected error scanning file \"%s\"!", n->name);
    roster::ShowBox(text, nullptr, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return false;
  }
  if (packageOut) roster::CopyField(packageOut, MAX_PATH, package);
  char root[MAX_PATH] = "";
  bool found = PackageRootDirectory(n->name, package, root) == 2;
  if (!found) {
    // Second try with the last package part removed: `a.b.c` is looked up as `a.b`, and a package
    // without a dot as the empty one.
    std::string shorter = package;
    std::size_t dot = shorter.find_last_of('.');
    shorter = dot == std::string::npos ? std::string() : shorter.substr(0, dot);
    found = PackageRootDirectory(n->name, shorter.c_str(), root) == 2;
  }
  if (found) {
    std::string r = root;
    // A bare `C:` means the current folder on that drive, so the backslash is needed to name its
    // root.
    if (r.size() == 2 && r[1] == ':') r += '\\';
    if (!*classPath) GetEnvironmentVariableA("CLASSPATH", classPath, static_cast<DWORD>(size));
    AddClassPathEntry(r.c_str(), classPath, size);
  }
  char cls[MAX_PATH];
  MakeClassFilePath(cls, sizeof cls, package, n->name);
  // Touched only when the class file differs from the stored target, so scanning an unchanged
  // project marks nothing for regeneration.
  if ((!n->target && std::strlen(cls) > 1) || (n->target && std::strcmp(n->target, cls) != 0)) {
    // The target is a malloc block owned by the node, hence the matching free before the new copy.
    std::free(n->target);
    n->target = static_cast<char*>(std::malloc(std::strlen(cls) + 1));
    if (n->target) std::strcpy(n->target, cls);
    // 0x02c is 0x020, 0x008 and 0x004: the dependency file, the makefile and the project file
    // depend on the target.
    roster::MarkProjectUpdate(0x02c);
  }
  return true;
}
}  // namespace recent

BOOL MainClassMatchesTarget(const FILENODE* member, const char* classPath) {
  if (!member || !member->name || !classPath || !recent::EndsNoCase(member->name, ".java")) return FALSE;
  bool hasDir = std::strchr(classPath, '\\') != nullptr;
  if (member->target && *member->target) {
    // A stored target has to match the whole path. If `classPath` names a folder that settles it;
    // otherwise the file name must agree with the source as well.
    if (lstrcmpiA(member->target, classPath) != 0) return FALSE;
    if (hasDir) return TRUE;
  }
  std::string file = BASEOF(member->name);
  // With no stored target only file names are compared, so `Foo.java` matches `a\Foo.class`. The
  // extension test at the top guarantees that a dot is found.
  file = file.substr(0, file.find_last_of('.')) + ".class";
  return lstrcmpiA(file.c_str(), BASEOF(classPath)) == 0 ? TRUE : FALSE;
}

void MaintainProjectPackageInfo(char* classPathList, int size) {
  if (!roster::ProjectOpen() || !ISJAVAPROJECT() || !classPathList) return;
  // The list grows from member to member, and the first scan that fails ends the walk; entries
  // added until then stay.
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (!recent::ScanJavaPackage(classPathList, size, nullptr, n)) return;
}

BOOL IsJavaRunTarget(const FILENODE* node) {
  if (!node || !node->name || !roster::ProjectOpen() || !ptype::IsJava(GETPROJECTTYPE())) return FALSE;
  const char* run = roster::Options().current->var.Text(varopt::kProgramName);
  if (!*run) return FALSE;
  char full[MAX_PATH];
  QUALIFYFILENAME(run, full);
  // The run target can be the member itself, such as an HTML page; otherwise it is taken as a
  // class file and compared with what the source produces.
  if (lstrcmpiA(full, node->name) == 0) return TRUE;
  return MainClassMatchesTarget(node, run);
}

// Context help: the project window asks for help mode through here.
void PrjSetContextHelp(int on) {
  // Both directions use SendMessageA, so the main window has handled the request before this
  // returns. Without a main window nothing is sent.
  HWND main = roster::MainWindow();
  if (on) {
    if (main) SendMessageA(main, WM_COMMAND, 57668, 0);
  } else if (main) {
    SendMessageA(main, 0x367, 0, 0);
  }
}
