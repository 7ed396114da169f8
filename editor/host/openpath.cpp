// The file-open path: where the editor looks for a file named without a folder (see openpath.h).
#include "openpath.h"

#include <cstring>

#include "apphost.h"
#include "dbgutil.h"
#include "filepath.h"
#include "filespec.h"
#include "optman.h"
#include "stddirs.h"

namespace {

// Looks a file name up in six folder lists, in the order project, user, extra, library, source,
// include. The constructor fills the source and include lists from the standard directories, and
// the user list is parsed from the option text. The library list depends on the platform, where a
// bound project's platform overrides the one given to SetPlatform. Folders from AddDirectory go to
// the extra list, which lasts until the next SetProject call.
constexpr char kOpenPathModule[] = "openpath";
tProjectFileSource g_opProjectSource = nullptr;

const char* const kOpLibrary16[] = {"..\\mfc\\src\\16-bit\\", "..\\mfc\\include\\16-bit\\", "..\\include\\win16\\"};
const char* const kOpLibrary32[] = {"..\\mfc\\src\\32-bit\\", "..\\mfc\\include\\32-bit\\", "..\\include\\win32\\"};

}  // namespace

void cFileOpenPath::SetProjectFileSource(tProjectFileSource source) { g_opProjectSource = source; }

// Splits the text at any of the separator characters, trims blanks and tabs and drops empty items:
// " a ; ;b" split at ";," adds "a" and "b".
void cFileOpenPath::AddList(cSearchPath& path, const char* text, const char* separators) {
  if (!text) return;
  const char* p = text;
  while (*p) {
    size_t n = strcspn(p, separators);
    const char* first = p;
    const char* end = p + n;
    while (first < end && (*first == ' ' || *first == '\t')) ++first;
    while (end > first && (end[-1] == ' ' || end[-1] == '\t')) --end;
    if (end > first) {
      cStr item;
      item.Append(static_cast<int>(end - first), first);
      path.AddDirectory(item);
    }
    p += n;
    // Steps over a separator but not over the terminator, so the loop stops at the end of the
    // text.
    if (*p) ++p;
  }
}

cFileOpenPath::cFileOpenPath(iUnknown* owner) : tQuillComponent("file-open path", kIidFileOpenPath), m_owner(owner) {
  auto* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirs));
  // Without the directory service the lists and m_root stay empty, and RebuildLibraryPath then
  // fails for any nonzero platform.
  if (!dirs) return;
  cFilePath root;
  dirs->GetProgramDirectory(&root);
  m_root = static_cast<const char*>(root);
  char* text = nullptr;
  dirs->GetIncludePath(&text);
  AddList(m_include, text, ";,");
  MemFree(text);
  // Cleared so that a getter that sets nothing leaves null, which AddList ignores, and not the
  // freed pointer.
  text = nullptr;
  dirs->GetSourcePath(&text);
  AddList(m_source, text, ";,");
  MemFree(text);
  text = nullptr;
  dirs->GetJavaIncludePath(&text);
  AddList(m_source, text, ";,");
  MemFree(text);
  dirs->Release();
}

void cFileOpenPath::BindOptions(iOptionManager* options) {
  if (options) options->RegisterStringOption(OptionId(0, 8), &m_userText);
}

void cFileOpenPath::ParseUserPath() {
  m_user.Clear();
  AddList(m_user, m_userText, ";");
  m_userParsed = 1;
}

int32_t cFileOpenPath::SetUserPath(const char* text) {
  m_userText = text ? text : "";
  ParseUserPath();
  return kQuillOk;
}

int32_t cFileOpenPath::GetUserPath(char** out) {
  *out = MemStrDup(m_userText);
  return kQuillOk;
}

// Answers 0 when the file is found and 1 when not. Flag 1 skips the direct existence check for a
// relative name, so the lists decide even if the name exists as given.
int32_t cFileOpenPath::FindFile(cFileSpec* spec, uint32_t flags) {
  bool relative = spec->IsRelative();
  if (!((flags & 1) && relative) && spec->Exists()) return 0;
  // The option may have been read from the settings since the last parse.
  if (!m_userParsed) ParseUserPath();
  cFileSpec name(*spec);
  // A relative name keeps its folder part for the search; an absolute one is cut to its file name.
  // The library list is searched by bare file name in both cases.
  if (!relative) name.SetPath(spec->GetFileNamePtr());
  cFileSpec bare(spec->GetFileNamePtr());
  if (m_project.FindFile(name, *spec, nullptr) || m_user.FindFile(name, *spec, nullptr) ||
      m_extra.FindFile(name, *spec, nullptr) || m_library.FindFile(bare, *spec, nullptr) ||
      m_source.FindFile(name, *spec, nullptr) || m_include.FindFile(name, *spec, nullptr))
    return 0;
  return 1;
}

int32_t cFileOpenPath::AddDirectory(const char* directory) {
  if (!directory || !*directory) return kQuillOk;
  cFilePath dir(directory);
  if (m_user.Contains(dir) || m_extra.Contains(dir) || m_include.Contains(dir) || m_library.Contains(dir) ||
      m_project.Contains(dir))
    return kQuillOk;
  m_extra.AddDirectory(directory);
  return kQuillOk;
}

int32_t cFileOpenPath::RebuildLibraryPath(uint32_t platform) {
  m_library.Clear();
  if (platform == 0) return kQuillOk;
  if (m_root.IsEmpty()) return kQuillFailed;
  // Platform 1 selects the 16-bit folders and any other nonzero value the 32-bit ones.
  const char* const* table = platform == 1 ? kOpLibrary16 : kOpLibrary32;
  for (int i = 0; i < 3; ++i) {
    cFilePath dir(m_root);
    if (!dir.Append(table[i])) continue;
    dir.MakeFull();
    // Only folders present on disk enter the list.
    if (dir.Exists()) m_library.AddDirectory(dir);
  }
  return kQuillOk;
}

int32_t cFileOpenPath::SetProject(uint32_t platform) {
  if (platform && m_projectBound) AssertionFailed("Project already bound to the file-open path", kOpenPathModule, 201);
  uint32_t value;
  if (platform == 0) {
    m_projectBound = 0;
    m_project.Clear();
    // Unbinding returns to the platform last given to SetPlatform: after SetPlatform(1) and
    // SetProject(2), SetProject(0) rebuilds the library list for 1.
    value = m_platform;
  } else {
    m_projectBound = 1;
    cStr file;
    if (g_opProjectSource && g_opProjectSource(&file) && !file.IsEmpty()) {
      cFileSpec spec(static_cast<const char*>(file));
      cStr directory;
      spec.GetDirectory(directory);
      if (!directory.IsEmpty()) {
        cFilePath dir(directory);
        if (!m_project.Contains(dir)) m_project.AddDirectory(directory);
      }
    }
    value = platform;
  }
  m_extra.Clear();
  return RebuildLibraryPath(value);
}

int32_t cFileOpenPath::SetPlatform(uint32_t platform) {
  // Remembered even while a project is bound, for use when it is unbound.
  m_platform = platform;
  if (m_projectBound) return kQuillOk;
  return RebuildLibraryPath(platform);
}
