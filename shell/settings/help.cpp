// Help (see help.h).
#include "help.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace atrium::Help {
namespace {

// Opens WinHelp files for menus, references and dialogs. Init comes first: it picks the main file
// and builds the directory list that file lookups walk. The Show functions settle the file,
// command and data, then go through HlShowFile, which finds the file and starts WinHelp or reports
// that it could not be opened. ForDialog turns a dialog's caption and tab positions into a context
// number and passes that to Show.
Setup g_hlSetup;
DWORD g_hlMenuItem = 0;
std::string g_hlMain = "qov32.hlp";
std::vector<std::string> g_hlDirs;

// For a byTab entry the context is also the case label in DialogContext's switch, so changing one
// means changing the other.
struct HlDialog {
  const char* caption;
  int context;
  bool byTab;
};

// "Search" and "Project Settings" share 7065, but "Search" is not byTab and so returns before the
// tab tables are reached.
const HlDialog kHlDialogs[] = {
    {"Planwright", 5025, true},         {"Open Project", 5050, false},      {"Edit Project", 5100, false},
    {"Run Arguments", 6100, false},     {"Project Settings", 7065, true},   {"Build Order", 31057, false},
    {"Link Order", 32004, false},       {"Option Set Name", 31066, false},  {"Debugger Settings", 258, true},
    {"Workspace Name", 34464, false},   {"Environment Settings", 259, true}, {"Editing/Browsing Settings", 20034, false},
    {"Color", 267, false},              {"Global Find", 862, false},        {"Tool Settings", 249, false},
    {"Window List", 2260, false},       {"Search", 7065, false},            {"New Sub-Project", 28675, false},
    {"Set VCS Configuration", 32812, false}, {"Get", 32825, false},     {"Put", 32826, false},
    {"Merge", 32815, false},            {"VCS Manager", 32816, false},      {"VCS", 7350, false},
};

std::string HlReplaceCaseBlind(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = 0; at + what.size() <= text.size();) {
    if (_strnicmp(text.c_str() + at, what.c_str(), what.size()) == 0) {
      text.replace(at, what.size(), with);
      // Skipping past the inserted text keeps a replacement that contains the pattern from being
      // expanded again.
      at += with.size();
    } else {
      ++at;
    }
  }
  return text;
}

bool HlExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The file along the help directories, or "" when it is nowhere.
std::string HlFind(const std::string& name) {
  for (const std::string& dir : g_hlDirs) {
    std::string path = dir;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += name;
    if (HlExists(path)) return path;
  }
  // The bare name is tried last, so a file in a listed directory wins over one in the current
  // directory.
  return HlExists(name) ? name : std::string();
}

bool HlShowFile(HWND window, const std::string& name, UINT command, ULONG_PTR data) {
  const std::string path = HlFind(name);
  if (path.empty()) {
    MessageBoxA(window, ("Could not open help file " + name).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return WinHelpA(window, path.c_str(), command, data) != FALSE;
}

UINT HlDefaultCommand() { return g_hlSetup.newHelp ? HELP_FINDER : HELP_CONTENTS; }

bool HlSystemContext(ULONG_PTR data) {
  const UINT low = LOWORD(data), high = HIWORD(data);
  // The high word must be one of three values before the low word counts: 0x0001F100 passes with
  // high 1 and low 0xF100, while 0x0002F100 does not.
  if (high != 0 && high != 1 && high != 0x8001) return false;
  if (low == 106 || low == 107) return true;
  for (UINT id : {0xF040u, 0xF050u, 0xF070u, 0xF080u, 0xF090u, 0xF100u, 0xF110u, 0xF130u, 0xF140u, 0xF150u})
    if (low == id) return true;
  return false;
}

}  // namespace

void Init(const Setup& setup) {
  g_hlSetup = setup;
  if (setup.javaEdition && !setup.cppEdition) g_hlMain = "Tesk.hlp";
  else if (setup.cppEdition && !setup.javaEdition) g_hlMain = "qov32.hlp";
  else g_hlMain = "derudav.hlp";
  g_hlDirs.clear();
  char value[1024] = {};
  // A missing file or key gives an empty value and no directories, leaving only the bare-name
  // lookup. The program directory is joined as it is, so it must end in a backslash.
  GetPrivateProfileStringA("Environment", "help", "", value, sizeof value, (setup.programDir + "QN.INI").c_str());
  std::string dir = setup.programDir;
  // The setting supplies its own separator after the marker: with "C:\app\" as the program
  // directory, "%@P%\help" becomes "C:\app\help", not a path with a doubled backslash.
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  std::string list = HlReplaceCaseBlind(value, "%@P%", dir);
  // Quotes are removed before the split, so a semicolon inside quotes still separates two
  // directories.
  list.erase(std::remove(list.begin(), list.end(), '"'), list.end());
  size_t start = 0;
  // The last piece ends at the list's size and sets start one past it, which ends the loop. Empty
  // pieces are dropped, so "a;;b" gives two directories.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string d = list.substr(start, end - start);
    if (!d.empty()) g_hlDirs.push_back(d);
    start = end + 1;
  }
}

const std::string& MainFile() { return g_hlMain; }
const std::vector<std::string>& Directories() { return g_hlDirs; }

std::string ReferenceFile(UINT id) {
  const bool n = g_hlSetup.newHelp;
  switch (id) {
    case 603: return n ? "qovfnc32.hlp" : "qovfnc.hlp";
    case 604: return "win31wh.hlp";
    case 605: return "win32s.hlp";
    case 606: return "mfc.hlp";
    case 607: return n ? "mfc32_32.hlp" : "mfc32.hlp";
    case 608: return n ? "win32sdk.hlp" : "win32.hlp";
    case 609: return n ? "compil32.hlp" : "compil.hlp";
    case 610: return "tutorial.hlp";
    case 611: return "intro.hlp";
    case 612: return "apiref.hlp";
    case 613: return "langref.hlp";
    default: return {};
  }
}

bool Show(HWND window, UINT command, ULONG_PTR data, HWND mainWindow) {
  // Context 0 stands for no particular topic and opens the file's default view; this test runs
  // first because HlSystemContext would examine 0 as an ordinary value.
  if (command == HELP_CONTEXT && data == 0) {
    command = HlDefaultCommand();
  } else if (command == HELP_CONTEXT && HlSystemContext(data)) {
    // System contexts are replaced by one of two topics, depending on whether the request came
    // from the main window.
    data = window == mainWindow ? 13 : 17;
  }
  return HlShowFile(mainWindow ? mainWindow : window, g_hlMain, command, data);
}

void ShowReference(HWND window, UINT id, HWND mainWindow) {
  const std::string file = ReferenceFile(id);
  // Id 603 has a file but is turned away here; ShowFunctions opens that one. Unknown ids end
  // silently, without a message.
  if (id < 604 || file.empty()) return;
  HlShowFile(mainWindow ? mainWindow : window, file, id == 610 ? HELP_CONTENTS : HlDefaultCommand(), 0);
}

bool ShowFunctions(HWND window, UINT command, ULONG_PTR data, HWND mainWindow) {
  if (command == HELP_CONTEXT && data == 0) command = HlDefaultCommand();
  return HlShowFile(mainWindow ? mainWindow : window, ReferenceFile(603), command, data);
}

namespace {
// The current tab of the first tab control among a window's children (-1 when there is none).
int HlTabOf(HWND parent, HWND* page) {
  // Only direct children are examined, which is why ForDialog makes a second pass over the child
  // pages for nested tabs.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    // This class is asked with a list box message, unlike the common tab control below.
    if (lstrcmpiA(cls, "TabCtrl") == 0) return static_cast<int>(SendMessageA(c, LB_GETCURSEL, 0, 0));
    if (lstrcmpiA(cls, "SysTabControl32") == 0) return static_cast<int>(SendMessageA(c, TCM_GETCURSEL, 0, 0));
  }
  (void)page;
  return -1;
}
}  // namespace

bool ForDialog(HWND dialog, bool javaProject, HWND mainWindow) {
  const std::string caption = DialogCaption(dialog);
  if (caption.empty()) return Show(dialog, HELP_CONTEXT, 0, mainWindow);
  const int tab = HlTabOf(dialog, nullptr);
  // An option page with tabs of its own: the first child page that has a tab control.
  int inner = -1;
  for (HWND c = GetWindow(dialog, GW_CHILD); c && inner < 0; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) inner = HlTabOf(c, nullptr);
  const int context = DialogContext(caption, tab, inner, javaProject);
  // An unknown caption must stop here, because Show would take context 0 as a request for the
  // default view.
  if (context == 0) return false;
  return Show(dialog, HELP_CONTEXT, static_cast<ULONG_PTR>(context), mainWindow);
}

void SetMenuItem(DWORD id) { g_hlMenuItem = id; }
DWORD GetMenuItem() { return g_hlMenuItem; }

int ViewContext(int kind) {
  switch (kind) {
    case 1: return 238;
    case 3: return 53;
    case 4: return 55;
    case 5: return 52;
    case 6: return 216;
    case 7: return 62;
    case 8: return 60;
    case 9: return 61;
    case 10: return 54;
    case 12: return 241;
    case 13: return 65;
    case 14: return 58;
    case 15: return 59;
    case 16: return 239;
    case 17: return 63;
    case 18: return 218;
    case 19: return 31928;
    case 20: case 21: case 22: case 23: return 241;
    case 24: return 57;
    // Kinds without a topic give 0, which Show turns into the default view when it is passed as a
    // context.
    default: return 0;
  }
}

int DialogContext(const std::string& caption, int tab, int innerTab, bool javaProject) {
  // DialogCaption returns at most 28 characters, so both sides are cut to that length before the
  // exact, case-sensitive comparison.
  const std::string key = caption.substr(0, 28);
  for (const HlDialog& d : kHlDialogs) {
    if (key != std::string(d.caption).substr(0, 28)) continue;
    // Without a tab control the dialog's own context serves, as it does for tabs beyond a table's
    // end: "Planwright" gives 9923 for tab 2 and 5025 for tab 4.
    if (!d.byTab || tab < 0) return d.context;
    switch (d.context) {
      case 5025: {
        const int t[] = {5025, 9922, 9923, 9924};
        return tab < 4 ? t[tab] : d.context;
      }
      case 258: {
        const int t[] = {258, 100001, 720};
        return tab < 3 ? t[tab] : d.context;
      }
      case 259: {
        const int t[] = {259, 266};
        return tab < 2 ? t[tab] : d.context;
      }
      case 7065: {
        // Only the second tab looks at the inner tabs. Inner tab 3 gives 31042 for a native
        // project; a Java project knows inner tab 0 alone and otherwise falls back to 7065.
        if (tab == 1) {
          const int inner[] = {31058, 31045, 31041, 31042, 31043, 31044, 31046, 32001, 31048,
                               31050, 31064, 31051, 32002, 31052, 31054, 31056, 32003, 31055};
          if (javaProject) return innerTab == 0 ? 31058 : d.context;
          return innerTab >= 0 && innerTab < 18 ? inner[innerTab] : d.context;
        }
        // The two kinds swap tabs 2 and 3: tab 2 is 7400 for native and 7350 for Java. Index 1
        // only holds the place, since that tab has returned above.
        const int plain[] = {7065, 31058, 7400, 7350, 7250};
        const int java[] = {7065, 31058, 7350, 7400, 7250};
        return tab < 5 ? (javaProject ? java[tab] : plain[tab]) : d.context;
      }
      default: return d.context;
    }
  }
  return 0;
}

std::string DialogCaption(HWND dialog) {
  // Room for 28 characters and the terminator; DialogContext cuts its table captions to match.
  char text[29] = {};
  GetWindowTextA(dialog, text, sizeof text);
  if (text[0]) return text;
  HWND parent = GetParent(dialog);
  if (!parent) return {};
  GetWindowTextA(parent, text, sizeof text);
  // A parent captioned "Parent" is passed over for its own parent. Clearing the text first means a
  // missing grandparent gives an empty caption, and ForDialog then opens the default view.
  if (std::strcmp(text, "Parent") == 0) {
    HWND grand = GetParent(parent);
    text[0] = 0;
    if (grand) GetWindowTextA(grand, text, sizeof text);
  }
  return text;
}

}  // namespace atrium::Help
