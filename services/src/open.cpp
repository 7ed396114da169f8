// Opening projects and the main window's private messages from other programs and from the
// project manager. Names that other programs hand over are queued and opened after the message
// has been answered.
#include <windows.h>
#include <pf/crt.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "concierge.h"
#include "fnamutil.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster.h"
#include "prjwinapp.h"
#include "projectdoc.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_paths.h"
#include "svc.h"
#include "tabdlg.h"

namespace open_impl {

using svc::S;

constexpr UINT kOpenQueued = 0x813;

// Project paths handed over by other programs, opened in order once their message was answered.
std::deque<std::string> g_pending;

std::string AtomText(LPARAM lp) {
  char text[MAX_PATH + 1] = "";
  ATOM atom = static_cast<ATOM>(lp);
  if (!atom || !GlobalGetAtomNameA(atom, text, sizeof text)) return {};
  return text;
}

// A path handed over by another program: a full Windows path of printable file-name characters.
bool AcceptablePath(const std::string& path) {
  if (path.size() < 3 || path.size() >= MAX_PATH) return false;
  if (!(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') &&
      path.compare(0, 2, "\\\\") != 0)
    return false;
  for (unsigned char c : path)
    if (c < 0x20 || std::strchr("<>|\"*?", c)) return false;
  return true;
}

bool IsOpenProject(const std::string& path) {
  if (!S().projectIsOpen) return false;
  const char* dir = GETPROJECTDIRECTORY();
  char name[261] = "";
  GETPROJECTNAME(name);
  std::string open = std::string(dir ? dir : "") + name + ".PRJ";
  return lstrcmpiA(open.c_str(), path.c_str()) == 0;
}

int OpenProjectPath(const std::string& given) {
  if (IsOpenProject(given)) {
    // The open project is only shown.
    if (S().mainWindow) SetForegroundWindow(S().mainWindow);
    return 1;
  }
  char path[MAX_PATH];
  lstrcpynA(path, given.c_str(), sizeof path);
  return OpenAnyProject(path);
}

int Box(const char* text, const char* caption, UINT type) { return MessageBoxA(S().mainWindow, text, caption, type); }

// Whether the file begins with text, read as text: a carriage return before a line feed is not
// part of the line (a makefile written with CR LF line ends reads as one written with LF).
bool ReadsAs(FILE* f, const char* text) {
  std::rewind(f);
  for (const char* p = text; *p; ++p) {
    int c = std::fgetc(f);
    if (c == '\r') {
      int next = std::fgetc(f);
      if (next != '\n') return false;  // no text this reader compares holds a lone CR
      c = next;
    }
    if (c != static_cast<unsigned char>(*p)) return false;
  }
  return true;
}

// A project member named by a bare or partial name: the member's full path (joined with the
// project directory); any other name as it is.
std::string QualifiedMember(const std::string& name) {
  if (!S().projectIsOpen) return name;
  FILENODE* node = FILEISINPROJECT(name.c_str());
  char* member = nullptr;
  if (node) std::memcpy(&member, node, sizeof member);  // the packed node starts with its name
  if (!member || !*member) return name;
  std::string path = member;
  char* full = nullptr;
  if (AddFilename(&full, member, GETPROJECTDIRECTORY()) && full) path = full;
  if (full) freeMe(full);
  return path;
}

}  // namespace open_impl

int DetFileType(char* path, const char* extension) {
  if (!path) return 1;
  FILE* f = pf_fopen(path, "r");
  if (!f && extension && !std::strrchr(BASEOF(path), '.') && std::strlen(path) + std::strlen(extension) < MAX_PATH) {
    std::strcat(path, extension);
    f = pf_fopen(path, "r");
  }
  if (!f) return 1;
  int kind = 2;
  char line[32] = "";
  if (std::fgets(line, sizeof line, f)) {
    static const char* const kProjectMarks[] = {"12567", "82566", "82567", "82568", "82569", "82570",
                                               "82571", "82572", "92193", "72993", "81293"};
    for (const char* mark : kProjectMarks)
      if (std::strcmp(line, (std::string(mark) + "\n").c_str()) == 0 || std::strcmp(line, (std::string(mark) + "\r\n").c_str()) == 0)
        kind = 3;
  }
  if (kind == 2) {
    static const char* const kForeign[] = {"# Microsoft Visual C++ generated build script - Do not modify",
                                          "# Microsoft Visual C++ Generated NMAKE File, Format Version 2",
                                          "# Microsoft Visual C++ Generated NMAKE File, Format Version 4",
                                          "# Microsoft Developer Studio Generated NMAKE File, Format Version 4"};
    for (const char* head : kForeign)
      if (open_impl::ReadsAs(f, head)) kind = 5;
    if (kind == 2 && open_impl::ReadsAs(f, "#\n# Borland C++ IDE generated makefile")) kind = 6;
    if (kind == 2 && open_impl::ReadsAs(f, "Borland C++ Project File")) kind = 7;
    if (kind != 2 && !svc::IsCppEdition()) kind = 2;
  }
  std::fclose(f);
  return kind;
}

int OpenAnyProject(char* path) {
  using svc::S;
  char text[389];
  int kind = DetFileType(path, ".PRJ");
  switch (kind) {
    case 1:
      std::snprintf(text, sizeof text, "Cannot find the requested file \"%s\".", path);
      open_impl::Box(text, "Unable to Open", MB_ICONEXCLAMATION);
      return 0;
    case 2:
      if (svc::IsCppEdition())
        open_impl::Box("Unrecognized file type. You can open\n  1) Vantorixland PRJs (.PRJ files),\n  2) MSVC 1.5, 2 or 4 MAK "
                       "files, or\n  3) BC 4.5 IDE-generated MAK files.",
                       "Unable to Import", MB_ICONINFORMATION);
      else
        open_impl::Box("Unrecognized file type. You can open\nVantorixland PRJs (.PRJ files).", "Unable to Open", MB_ICONINFORMATION);
      return 0;
    case 3:
      svc::Trace("LOADPROJECT \"%s\"", path);
      if (!LOADPROJECT(path, 0)) return 0;
      break;
    case 5:
    case 6: {
      int imported = svc::ImportMakefile(path, kind);
      if (imported != 1) return imported;
      break;
    }
    default:
      return 0;
  }
  if (S().partnerWindow) SendMessageA(S().partnerWindow, 0x802, 0, reinterpret_cast<LPARAM>(path));
  return FinishOpeningProject(path) ? 1 : 0;
}

int FinishOpeningProject(const char* path) {
  using svc::S;
  // The project manager's open state (its status word answers other questions).
  if (!roster::ProjectOpen()) return 0;
  S().projectIsOpen = 1;
  lstrcpynA(S().runArgumentLine, svc::VarOpt().Text(varopt::kArguments), sizeof S().runArgumentLine);
  svc::ProjectCommands(true);
  svc::SingleFileCommands(false);
  svc::AddFileCommand(false);
  AllowBuildCommands(1, svc::UsesExternalMake() ? 0 : 1);
  svc::Command7425(GETPROJECTTYPE() != 6);
  AllowVersioningCmds(0);
  svc::DllCommand(ISDLLPROJECT() != 0);
  svc::SettingsCommands(true);
  svc::VcsConfigCommand(S().vcsLibraryFound != 0);
  svc::ResourceCommands(svc::ProjectHasResourceScript(), svc::ProjectIsJava());
  lstrcpynA(S().currentProjectName, path ? path : "", sizeof S().currentProjectName);
  INITPROJECTOPTIONS();
  S().optionFileCurrent = 1;
  S().defaultOptionsActive = 0;
  ADDLASTPROJECTLISTENTRY(path);
  FILLLASTPROJECTLISTMENU();
  if (S().services && S().services->pfnRebuildCaption) S().services->pfnRebuildCaption(0, 0, 0, 0, 0);
  svc::ShowThreadButtonFor(GETPROJECTTYPE());
  SendMessageA(S().mainWindow, WM_COMMAND, 5525, 0);
  if (svc::Opt().autoParse) POSTUPDATEPILVOPROJECT(0, 0);
  return 1;
}

int OpenProjectObject(const char* given, HWND target) {
  using svc::S;
  char chosen[MAX_PATH] = "";
  if (!given || !*given) {
    // The editor's Open dialog chooses, and the editor opens what it takes; only a file it does
    // not open itself (answer 2) comes back here with its path.
    if (svc::PlugInOpenFileDlg(chosen, target, -1, 0) != 2) return 0;
    given = chosen;
  }
  std::string path = given;
  path = open_impl::QualifiedMember(path);
  if (path.find('\\') == std::string::npos) {
    char* full = nullptr;
    if (GetFullPath(&full, path.c_str()) && full) path = full;
    if (full) freeMe(full);
  }
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (EXTCMPI(path.c_str(), ".PRJ") == 0 && !svc::makeRunning) {
    lstrcpynA(S().recentPath, path.c_str(), sizeof S().recentPath);
    PostMessageA(S().mainWindow, open_impl::kOpenQueued, 0, reinterpret_cast<LPARAM>(S().recentPath));
    return 1;
  }
  if (ISBINRESOURCEITEM(path.c_str())) {
    svc::OpenResource(path.c_str());
    return 1;
  }
  if (ISSRCRESOURCEITEM(path.c_str())) {
    if (svc::AskUseResourceEditor()) {
      svc::OpenResource(path.c_str());
      return 1;
    }
    return OpenNewSrcWindow(path.c_str());
  }
  char buffer[MAX_PATH];
  lstrcpynA(buffer, path.c_str(), sizeof buffer);
  if (ISANEDITABLEFILE(path.c_str())) {
    svc::PlugInOpenFileDlg(buffer, target, -1, 0);
    return 1;
  }
  char text[400];
  std::snprintf(text, sizeof text, "%s appears not to be a source file, continue?", given);
  if (MessageBoxA(S().mainWindow, text, svc::ProductCaption(), 0x2024) != IDYES) return 0;
  return svc::PlugInOpenFileDlg(buffer, target, -1, 0);
}

namespace open_impl {

std::deque<std::string> g_pendingFiles;
int g_saveAllInProgress = 0;
char g_newProjectPath[MAX_PATH] = "";
char g_pendingFileName[MAX_PATH] = "";

// Open Project without a path: the Open Project dialog in the remembered Open directory; the
// chosen project is opened (the open one closed first), and its directory remembered. Answers 0
// (also when the dialog was cancelled).
char g_dialogPath[MAX_PATH] = "";
LRESULT OpenByDialog(HWND hwnd) {
  bool keepBuffer = false;
  for (;;) {
    if (!keepBuffer) g_dialogPath[0] = 0;
    svc::ReadDirectorySetting(1);
    int exists = 0;
    if (svc::OpenProjectDialog(g_dialogPath, &exists) != 1) return 0;
    svc::WriteDirectorySetting(1);
    if (S().projectIsOpen) {
      if (NEEDTOUPDATEPROJECT()) UPDATEPROJECT();
      SendMessageA(hwnd, WM_COMMAND, 5150, 0);
    }
    if (OpenAnyProject(g_dialogPath) != 2) return 0;
    keepBuffer = true;  // the import options were cancelled: the dialog again, with the same name
  }
}

// Messages whose lParam points into the sender's memory are taken only from this thread: a send
// from another thread or program is refused.
bool FromThisThread() { return (InSendMessageEx(nullptr) & ISMEX_SEND) == 0; }

bool ParseAllows(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return PILVOPARSECANCELLED(hwnd, msg, wp, lp) != 0; }

bool InProject(const char* base) {
  for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE()) {
    char* name = nullptr;
    std::memcpy(&name, node, sizeof name);
    if (name && lstrcmpiA(BASEOF(name), base) == 0) return true;
  }
  return false;
}

void AddPendingFile(const std::string& name) {
  // The release library is not added next to one of its other forms.
  if (lstrcmpiA(BASEOF(name.c_str()), "LAFXCW.LIB") == 0 &&
      (InProject("LAFXDWD.LIB") || InProject("LAFXDW.LIB") || InProject("LAFXCWD.LIB")))
    return;
  svc::Trace("ADDPROJECTFILE \"%s\"", name.c_str());
  ADDPROJECTFILE(name.c_str());
}

LRESULT NewProject(HWND hwnd, LPARAM lp) {
  std::string path = AtomText(lp);
  if (!AcceptablePath(path)) return 0;
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  lstrcpynA(g_newProjectPath, path.c_str(), sizeof g_newProjectPath);
  // An existing project file is only overwritten when the user agrees.
  if (GetFileAttributesA(g_newProjectPath) != INVALID_FILE_ATTRIBUTES) {
    char text[400];
    std::snprintf(text, sizeof text, "The project \"%s\" exists already. Overwrite it?", g_newProjectPath);
    if (MessageBoxA(S().mainWindow, text, svc::ProductCaption(), MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL) != IDOK) return 0;
  }
  if (S().projectIsOpen) {
    UPDATEPROJECT();
    SendMessageA(hwnd, WM_COMMAND, 5150, 0);
  }
  svc::Trace("CREATENEWPROJECT \"%s\"", g_newProjectPath);
  if (!CREATENEWPROJECT(g_newProjectPath, 0, 1, 0, 0, 0)) return 0;
  // The new option record shows its project type in the platform and target lists by these two
  // choice words.
  if (tagOPTION_SET* set = roster::Options().current) {
    short os = 0, target = 0;
    GetButtonsFromProjType(set->opt.targetType, &os, &target);
    set->opt.projectHalf1 = static_cast<uint16_t>(os);
    set->opt.projectHalf2 = static_cast<uint16_t>(target);
  }
  SendMessageA(hwnd, WM_COMMAND, 5525, lp);
  // Segments in definition order, as the class-library presets keep them.
  if (tagOPTION_SET* set = roster::Options().current) set->opt.link.linkFlags |= 1u << 12;
  S().projectIsOpen = 1;
  SetProjectCmds(1);
  FinishOpeningProject(g_newProjectPath);
  return 1;
}

}  // namespace open_impl

namespace svc {

bool OptionFileFor(int platform, int target, OptionFileChoice& out) {
  // The uses bits: 0 the class library, 2 its compound-document part; bit 3 as the table sets it.
  constexpr uint32_t kMfc = 1u << 0, kOle = 1u << 2;
  switch (target) {
    case 1: out = {platform == 1 ? 5 : platform == 2 ? 4 : 19, 0, 0, 0, ""}; return true;
    case 2: out = {platform == 1 ? 0 : platform == 2 ? 2 : 16, kMfc | kOle, 1, 0, ""}; return true;
    case 3: out = {platform == 1 ? 1 : platform == 2 ? 3 : 17, kOle, 1, 1, platform == 1 ? "_MFC_VER=0x300" : ""}; return true;
    case 4: out = {1, 1u << 3, 0, 0, ""}; return true;
    case 5: out = {24, 0, 1, 0, ""}; return true;
    case 6: out = {25, 0, 1, 0, ""}; return true;
    default: return false;
  }
}

LRESULT PrivateMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  namespace oi = open_impl;
  switch (msg) {
    case 0x801:
      S().partnerWindow = reinterpret_cast<HWND>(wp);
      return 0;
    case 0x802: {
      if (lp == static_cast<LPARAM>(0xFFFFFFFF)) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UPDATECURRENTPROJECT(0x1CD);
        UPDATEPROJECT();
        SETREBUILDRECOMMENDED(0);
        return 1;
      }
      if (lp == 0) return 1;
      // Open a project: answered at once, opened once the sender has its answer.
      std::string path = oi::AtomText(lp);
      if (!oi::AcceptablePath(path)) return 0;
      // A wizard waiting for the application generator has its project now.
      EndWizardForGenerator();
      StopBuildClient();
      if (oi::IsOpenProject(path)) {
        oi::OpenProjectPath(path);
        return 1;
      }
      oi::g_pending.push_back(path);
      PostMessageA(hwnd, oi::kOpenQueued, 0, 0);
      return 1;
    }
    case 0x803:
      return oi::NewProject(hwnd, lp);
    case 0x804: {
      if (lp) {
        std::string name = oi::AtomText(lp);
        if (!oi::AcceptablePath(name)) return 0;
        oi::g_pendingFiles.push_back(name);
        PostMessageA(hwnd, 0x804, 0, 0);
        return 1;
      }
      if (!oi::ParseAllows(hwnd, msg, wp, lp)) return 0;
      // Every waiting name, in order: continuations of one number may be merged on the way.
      while (!oi::g_pendingFiles.empty()) {
        oi::AddPendingFile(oi::g_pendingFiles.front());
        oi::g_pendingFiles.pop_front();
      }
      UPDATECURRENTPROJECT(0x1CD);
      UPDATEPROJECT();
      return 1;
    }
    case 0x805:
      if (S().projectIsOpen) {
        UPDATEPROJECT();
        SendMessageA(hwnd, WM_COMMAND, 5150, lp);
      }
      S().partnerWindow = nullptr;
      S().projectIsOpen = 0;
      return 0;
    case 0x807: {
      std::string path = oi::AtomText(lp);
      if (!oi::AcceptablePath(path)) return 0;
      return OpenProjectObject(path.c_str(), nullptr) ? 1 : 0;
    }
    case 0x808:
      return 1;
    case 0x811:
    case 0x815:
    case 0x816:
    case 0x817: {
      if (!lp || !oi::FromThisThread()) return 0;
      const char* file = reinterpret_cast<const char*>(lp);
      if (msg == 0x811) CompileFile(file);
      if (msg == 0x815) DisassembleFile(file);
      if (msg == 0x816) PreprocessFile(file);
      if (msg == 0x817) PrecompileFile(file);
      return 0;
    }
    case 0x806: {
      char name[264];
      lstrcpynA(name, S().currentProjectName, 260);
      REPLACEEXT(name, ".EXP");
      PARSEDEFFILE(name);
      return S().projectIsOpen ? MakeUp("all") : 0;
    }
    case 0x812: {
      if (PILVOPARSECANCELLED(hwnd, msg, wp, lp) == 0) {
        S().parseUpdatePending = 1;
        return 0;
      }
      int changed = 0;
      if (EDITCURRENTPROJECT()) {
        UPDATECURRENTPROJECT(0xC);
        UPDATEPROJECT();
        UPDATECURRENTPROJECT(1);
        SetRCCmds();
        ShowCaptionStatus("Project edited.", 1);
        changed = 1;
      }
      // Members the dialog added are parsed at once, as at the project's opening.
      if (changed && (S().parseUpdatePending || Opt().autoParse)) {
        POSTUPDATEPILVOPROJECT(0, 0);
        S().parseUpdatePending = 0;
      }
      return changed;
    }
    case 0x810:
      // The Project Settings dialog, asked for by the project manager.
      svc::ProjectSettingsDialog(hwnd, lp == 1 ? 1 : 0);
      return 0;
    case 0x818:
    case 0x819:
      // The version-control file dialogs: as the Get and Put commands; a value that may point
      // into the sender's memory is taken from this thread only.
      if (lp && !oi::FromThisThread()) return 0;
      SendMessageA(hwnd, WM_COMMAND, msg == 0x818 ? 7500 : 7550, lp);
      return 0;
    case 0x814:
      UPDATEPILVOPROJECT();
      return 0;
    case 0x820: {
      if (!lp) return 1;
      std::string name = oi::AtomText(lp);
      if (!oi::AcceptablePath(name)) return 0;
      lstrcpynA(oi::g_pendingFileName, name.c_str(), sizeof oi::g_pendingFileName);
      PostMessageA(hwnd, 0x820, 0, 0);
      return 1;
    }
    case 0x825: {
      if (!lp) return 0;
      std::string path = oi::AtomText(lp);
      if (!oi::AcceptablePath(path)) return 0;
      // Only an option file, in a folder that is there: a sender cannot have another kind of file
      // written, or overwritten, anywhere the user may write.
      {
        const size_t slash = path.find_last_of('\\');
        const std::string folder = path.substr(0, slash == 2 ? 3 : slash);
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (path.size() < 5 || lstrcmpiA(path.c_str() + path.size() - 4, ".opn") != 0 ||
            attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
          return 0;
      }
      OptionFileChoice c;
      if (!OptionFileFor(static_cast<int>((wp >> 8) & 0xFF), static_cast<int>(wp & 0xFF), c)) return 0;
      svc::Trace("GENERATEOPTIONFILE \"%s\" type %d uses 0x%x parse %d dll %d defines \"%s\"", path.c_str(), c.targetType,
                 c.uses, c.parse, c.mfcDll, c.defines);
      GENERATEOPTIONFILE(path.c_str(), c.targetType, c.uses, 1, c.parse, c.defines, c.mfcDll);
      return 1;
    }
    case 0x826:
      // The project manager's own static copy of a path, from this thread only.
      if (lp && oi::FromThisThread()) CHANGEPILVOPROJECT(reinterpret_cast<const char*>(lp));
      return 0;
    case 0x827:
      // A global block of this process: added to the error view and freed. A block of another
      // program cannot be read here and is neither read nor freed.
      if (lp && oi::FromThisThread()) {
        HGLOBAL block = reinterpret_cast<HGLOBAL>(lp);
        const char* text = static_cast<const char*>(GlobalLock(block));
        if (text) {
          AddError(0, nullptr, 0, text);
          GlobalUnlock(block);
        }
        GlobalFree(block);
      }
      return 0;
    case 0x822:
      if (lp == static_cast<LPARAM>(0xFFFFFFFF)) {
        SaveFilesIfNeeded(0);
        UPDATEPROJECT();
        oi::g_saveAllInProgress = 0;
        return 1;
      }
      oi::g_saveAllInProgress = 1;
      PostMessageA(hwnd, 0x822, 0, static_cast<LPARAM>(0xFFFFFFFF));
      return 1;
    case 0x823:
      return oi::g_saveAllInProgress;
    case oi::kOpenQueued: {
      if (lp) {
        // Only the services' own buffer (the recent-projects command and the open requests) and
        // the project window's (the last project reopened at start-up) are taken; a pointer from
        // anywhere else is refused.
        const char* reopened = prjwin::ReopenedProjectPath();
        if (lp == reinterpret_cast<LPARAM>(reopened)) return oi::OpenProjectPath(reopened);
        if (lp != reinterpret_cast<LPARAM>(S().recentPath)) return 0;
        return oi::OpenProjectPath(S().recentPath);
      }
      if (oi::g_pending.empty()) return oi::OpenByDialog(hwnd);
      std::string path = oi::g_pending.front();
      oi::g_pending.pop_front();
      if (S().projectIsOpen && !oi::IsOpenProject(path)) {
        UPDATEPROJECT();
        SendMessageA(hwnd, WM_COMMAND, 5150, 0);
      }
      int opened = oi::OpenProjectPath(path);
      if (opened) PostMessageA(hwnd, 0x802, 0, static_cast<LPARAM>(0xFFFFFFFF));
      return opened;
    }
    default:
      return 0;
  }
}

}  // namespace svc
