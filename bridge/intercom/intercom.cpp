// The outside-tool library `intercom`. It finds the environment's main window (a top-level window
// of class "Peerline Dbgr Class" whose title begins with the product name and a blank) and sends
// it the environment's private messages, each text as a global atom deleted after the send. The
// desktop service carries the messages between programs and refuses peers of another user; the
// title and class test only finds the right window. When no environment runs, the code
// generation entry writes the file list itself: a fresh stamp list as the project file, or a
// pending list beside a real project.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "intercom.h"

namespace intercom {

constexpr char kMainClass[] = "Peerline Dbgr Class";
constexpr char kTitlePrefix[] = "Vantorix ";
constexpr char kStampLine[] = "72993";
constexpr char kPendingMark[] = ";vp";
constexpr std::size_t kPieceLength = 127;

HWND g_window = nullptr;
std::string g_pendingPath;
bool g_pending = false;

bool IsEnvironmentWindow(HWND w) {
  char title[129] = {};
  GetWindowTextA(w, title, sizeof title);
  if (std::strncmp(title, kTitlePrefix, sizeof kTitlePrefix - 1) != 0) return false;
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  return std::strcmp(cls, kMainClass) == 0;
}

// Sends one message with its text as a global atom (0 without text); 0 without a message when the
// window is gone or the text cannot become an atom.
LRESULT Send(UINT msg, WPARAM wp, const char* text) {
  if (!g_window || !IsWindow(g_window)) return 0;
  ATOM atom = 0;
  if (text) {
    atom = GlobalAddAtomA(text);
    if (!atom) return 0;
  }
  LRESULT answer = SendMessageA(g_window, msg, wp, static_cast<LPARAM>(atom));
  if (atom) GlobalDeleteAtom(atom);
  return answer;
}

// ---- Files written when no environment runs ----

// The project path without its extension: the part from the last '.' after the last backslash
// (or a final '.') is removed.
std::string ProjectName(const char* project) {
  std::string p = project ? project : "";
  std::size_t slash = p.find_last_of("\\/");
  std::size_t dot = p.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p;
}

bool ReadWhole(const std::string& path, std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  text.clear();
  char chunk[8192];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got) text.append(chunk, got);
  CloseHandle(h);
  return true;
}

// Text mode: line ends are CR LF on disk and one '\n' in memory.
std::string FromDisk(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out += raw[i];
  return out;
}
std::string ToDisk(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class cOutFile {
 public:
  explicit cOutFile(const std::string& path)
      : m_h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~cOutFile() {
    if (Ok()) CloseHandle(m_h);
  }
  bool Ok() const { return m_h != INVALID_HANDLE_VALUE; }
  bool Put(const std::string& text) {
    std::string raw = ToDisk(text);
    DWORD n = 0;
    m_ok = m_ok && WriteFile(m_h, raw.data(), static_cast<DWORD>(raw.size()), &n, nullptr) && n == raw.size();
    return m_ok;
  }
  bool Good() const { return m_ok; }

 private:
  HANDLE m_h;
  bool m_ok = true;
};

int WriteStampList(const std::string& path, _NameList* files) {
  cOutFile out(path);
  if (!out.Ok()) return 0;
  out.Put(std::string(kStampLine) + "\n");
  for (_NameList* f = files; f; f = f->next) out.Put(std::string(f->name ? f->name : "") + "\n");
  return out.Good() ? 1 : 0;
}

// The old pending list in the pieces its lines are copied in: at most 127 characters each, a
// piece ending after its line end.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && end - at < kPieceLength && text[end] != '\n') ++end;
    if (end < text.size() && text[end] == '\n' && end - at < kPieceLength) ++end;
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

int WritePendingList(const std::string& name, _NameList* files) {
  g_pending = false;
  std::string dep = name + ".DEP", saved = name + ".VP$";
  std::string old;
  bool hadOld = GetFileAttributesA(dep.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (hadOld) {
    DeleteFileA(saved.c_str());
    // The old list stays under its own name unless it could be set aside and read back.
    if (!MoveFileA(dep.c_str(), saved.c_str())) return 0;
    if (!ReadWhole(saved, old)) {
      MoveFileA(saved.c_str(), dep.c_str());
      return 0;
    }
  }
  bool written = false;
  {
    cOutFile out(dep);
    if (out.Ok()) {
      out.Put(std::string(kPendingMark) + "\n");
      for (_NameList* f = files; f; f = f->next) out.Put(std::string(f->name ? f->name : "") + "\n");
      for (const std::string& piece : Pieces(FromDisk(old)))
        if (piece != std::string(kPendingMark) + "\n" && piece != kPendingMark) out.Put(piece);
      written = out.Good();
    }
  }
  if (!written) {
    // A list that could not be created or written whole goes; the earlier pending additions go
    // back under the name the environment reads.
    DeleteFileA(dep.c_str());
    if (hadOld) MoveFileA(saved.c_str(), dep.c_str());
    return 0;
  }
  if (hadOld) DeleteFileA(saved.c_str());
  g_pending = true;
  return 1;
}

int Offline(const char* project, _NameList* files) {
  std::string name = ProjectName(project);
  std::string prj = name + ".PRJ";
  g_pendingPath = name + ".DEP";
  std::string text;
  if (!ReadWhole(prj, text)) return WriteStampList(prj, files);
  std::string head = FromDisk(text.substr(0, 7)).substr(0, 6);
  if (head == std::string(kStampLine) + "\n") return WriteStampList(prj, files);
  return WritePendingList(name, files);
}

}  // namespace intercom

namespace intercom {
BOOL CALLBACK CollectTopLevel(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}
}  // namespace intercom

// The top-level windows of every program of the user, topmost first (the desktop service's order
// for other programs' windows): the one at the top is never examined; the first match below it
// is taken. Nothing lies above the top window, so the walk upwards of the search finds nothing.
int FindKelm(void) {
  intercom::g_window = nullptr;
  std::vector<HWND> windows;
  EnumWindows(intercom::CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
  for (std::size_t i = 1; i < windows.size(); ++i) {
    if (intercom::IsEnvironmentWindow(windows[i])) {
      intercom::g_window = windows[i];
      return 1;
    }
  }
  return 0;
}

HWND GetKelmHandle(void) { return intercom::g_window; }

int StartCodeGeneration(int newProject, const char* project, _NameList* files) {
  using intercom::Send;
  if (!FindKelm()) return intercom::Offline(project, files);
  if (!Send(newProject ? WM_IDE_NEWPROJECT : WM_IDE_OPENPROJECT, 0, project)) return 0;
  for (_NameList* f = files; f; f = f->next)
    if (!Send(WM_IDE_ADDFILE, 0, f->name ? f->name : "")) return 0;
  Send(WM_IDE_ADDFILE, 0, nullptr);
  Send(WM_IDE_ENDCODEGEN, 0, nullptr);
  return 1;
}

int EndCodeGeneration(void) { return 1; }

int CreateKelmProject(const char*, _NameList*) { return 1; }

int OpenKelmFile(const char* path, int argument) {
  if (!FindKelm()) return 0;
  return static_cast<int>(intercom::Send(WM_IDE_OPENFILE, static_cast<WPARAM>(argument), path));
}

int BuildIDEProject(const char* project) {
  if (!FindKelm() || !intercom::Send(WM_IDE_OPENPROJECT, 0, project)) return 0;
  if (intercom::g_pending && !intercom::g_pendingPath.empty()) {
    DeleteFileA(intercom::g_pendingPath.c_str());
    HANDLE h = CreateFileA(intercom::g_pendingPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  intercom::g_pending = false;
  intercom::g_pendingPath.clear();
  return 1;
}

int AddFileToIDEProject(const char* project, const char* file) {
  return FindKelm() && intercom::Send(WM_IDE_OPENPROJECT, 0, project) && intercom::Send(WM_IDE_ADDFILE, 0, file) ? 1 : 0;
}

int FlushAllFiles(const char* project) {
  return FindKelm() && intercom::Send(WM_IDE_OPENPROJECT, 0, project) && intercom::Send(WM_IDE_SAVEALL, 0, nullptr) ? 1 : 0;
}

int IsFlushOver(const char*) { return !FindKelm() || intercom::Send(WM_IDE_ISFLUSHBUSY, 0, nullptr) == 0 ? 1 : 0; }

int OpenFileInEditorInIDE(const char* project, const char* file, const char* position) {
  return FindKelm() && intercom::Send(WM_IDE_OPENPROJECT, 0, project) && intercom::Send(WM_IDE_EDITFILE, 0, file) &&
                 intercom::Send(WM_IDE_EDITPOSITION, 0, position)
             ? 1
             : 0;
}

int InformFileChanged(const char*, const char* file) {
  return FindKelm() && intercom::Send(WM_IDE_FILECHANGED, 0, file) ? 1 : 0;
}

int GenerateOptionFile(const char* project, BYTE a, BYTE b) {
  return FindKelm() && intercom::Send(WM_IDE_GENOPTIONFILE, static_cast<WPARAM>((a << 8) | b), project) ? 1 : 0;
}
