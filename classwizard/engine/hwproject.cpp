// The project model: the project file, the load, the class list file, re-reading changed files.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "dbgutil.h"
#include "hookwright.h"
#include "hwtext.h"

using hwtext::Fmt;
using hwtext::StripLf;

namespace {

// One value of the class list file (at most `max` - 1 characters).
std::string ProfileText(const std::string& file, const char* section, const std::string& key, const char* def,
                        size_t max) {
  // Windows cuts a longer value to fit and always ends it with a zero, so the buffer can be
  // returned as a string. If the file, the section or the key is missing, the default text comes
  // back.
  std::vector<char> value(max);
  GetPrivateProfileStringA(section, key.c_str(), def, value.data(), static_cast<DWORD>(max), file.c_str());
  return value.data();
}

// The stamp also selects the line layout in ReadProjectFile, so a value added here needs a
// matching branch there.
bool AcceptedStamp(long stamp) {
  return stamp == 12567 || stamp == 72993 || stamp == 82567 || stamp == 82568 || (stamp >= 82569 && stamp <= 92193);
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  // A dot counts only behind the last separator. "C:\proj.d\app" has no extension and gets the new
  // one appended, while "C:\p\app.mak" has its own replaced.
  size_t slash = path.find_last_of("\\/");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace

cProjectParser::cProjectParser(iHookwrightHost& host) : m_host(host) {}

cProjectParser::~cProjectParser() = default;

int cProjectParser::Message(const std::string& text, unsigned buttons) {
  return m_host.ShowMessage(kHwCaption, text.c_str(), buttons);
}

void cProjectParser::Warn(bool& switchOn, const std::string& text) {
  // Cancel turns the caller's switch off, so later warnings that use the same switch are no longer
  // shown.
  if (switchOn && Message(text, MB_OKCANCEL) == IDCANCEL) switchOn = false;
}

std::unique_ptr<cFileInfo> HwFileRecord(const std::string& name, const HwFileStatus& status) {
  auto record = std::make_unique<cFileInfo>();
  record->fileName = name;
  record->status = status;
  record->exists = status.ok ? 1 : 0;
  size_t dot = name.find_last_of('.');
  // Only .RC, in either case, counts as not source. Headers are source too, and ReadAllDataMaps
  // reads them.
  record->isSource = dot != std::string::npos && HwEqualNoCase(name.substr(dot), ".RC") ? 0 : 1;
  return record;
}

std::string cProjectParser::MakeProjectPath(const std::string& name) const {
  // Full and empty names pass through unchanged, so applying this twice does no harm once
  // projectDir is a full path. Until projectDir is set, relative names stay as they are.
  if (name.empty() || HwIsFullPath(name) || projectDir.empty()) return name;
  return projectDir + "\\" + name;
}

std::string cProjectParser::ProjectRelative(const std::string& path) const {
  std::string full = MakeProjectPath(path);
  std::string prefix = projectDir + "\\";
  // The comparison ignores case and includes the separator, so C:\proj does not match
  // C:\project\a.cpp. A path outside the project comes back exactly as it was given.
  if (projectDir.empty() || full.size() <= prefix.size() || !HwEqualNoCase(full.substr(0, prefix.size()), prefix))
    return path;
  // Each component spelled as the file system holds it.
  std::string rest = full.substr(prefix.size());
  std::string out, sofar = projectDir;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t sep = rest.find_first_of("\\/", start);
    std::string part = rest.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    // FindFirstFile reports the stored spelling of the last component only, so the path is looked
    // up one level at a time. For "SRC\MAIN.CPP" it asks for SRC first, then for SRC\MAIN.CPP. A
    // component that is not found keeps the given spelling.
    sofar += "\\" + part;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(sofar.c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      part = found.cFileName;
      FindClose(h);
    }
    if (!out.empty()) out += "\\";
    out += part;
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return out;
}

// ---- project file ----

bool cProjectParser::ReadProjectFile(const std::string& path) {
  std::string raw;
  if (!HwReadFile(path, raw)) {
    Message(Fmt("Error opening project file %s.", path));
    return false;
  }
  // Names resolve against the project's directory; the process's current directory stays.
  char full[MAX_PATH];
  // If the buffer is too small, the call returns the size it needs, which is not below sizeof
  // full, and the path is then used as given.
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string fullPath = n > 0 && n < sizeof full ? std::string(full, n) : path;
  size_t slash = fullPath.find_last_of('\\');
  // Set before the names are read, because AddProjectFile resolves each one against it. It keeps
  // the new value even when the signature is refused below.
  projectDir = slash == std::string::npos ? std::string() : fullPath.substr(0, slash);

  std::vector<std::string> lines = HwTextLines(raw);
  long stamp = -1;
  if (!lines.empty()) {
    const std::string& first = lines[0];
    if (!first.empty() && first[0] >= '0' && first[0] <= '9') stamp = std::strtol(first.c_str(), nullptr, 10);
  }
  if (!AcceptedStamp(stamp)) {
    Message(Fmt("Incorrect signature in project file %s.", path));
    return false;
  }
  static const char* const kExtensions[] = {".CPP", ".H", ".INL", ".C", ".HPP", ".HXX", ".CXX", ".RC"};
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = StripLf(lines[i]);
    std::string name;
    // There are three layouts. 72993 has one bare name per line. The other stamps below 82569 have
    // the name after the last blank, with or without quotes. From 82569 on the name is the first
    // quoted text of the line. Stamps up to 92192, except 72993, also require the line to begin
    // with "0 0 0 0 0".
    if (stamp == 72993) {
      if (line.find_first_not_of(" \t") == std::string::npos) {
        Message(line.empty() ? std::string("Empty file name found in the project list.")
                             : Fmt("Incorrect number of files in project file %s.", path));
        continue;
      }
      name = line;
    } else {
      if (stamp <= 92192 && line.rfind("0 0 0 0 0", 0) != 0) continue;
      if (stamp < 82569) {
        size_t blank = line.find_last_of(' ');
        if (blank == std::string::npos) continue;
        size_t start = blank + 1;
        if (start < line.size() && line[start] == '"') ++start;
        size_t end = line.find('"', start);
        name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      } else {
        size_t open = line.find('"');
        if (open == std::string::npos) continue;
        size_t end = line.find('"', open + 1);
        name = line.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
      }
    }
    // Upper case is needed for the extension list and for the exact comparison that finds
    // duplicates in AddProjectFile.
    name = HwUpper(name);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.size() - dot - 1 > 3) continue;
    std::string ext = name.substr(dot);
    for (const char* known : kExtensions) {
      if (ext != known) continue;
      AddProjectFile(name);
      // MAIN.CPP also brings in MAIN.H without a line of its own. AddProjectFile drops it if there
      // is no such file, or if it is already listed.
      if (ext == ".CPP" || ext == ".CXX" || ext == ".C") AddProjectFile(name.substr(0, dot) + ".H");
      break;
    }
  }
  return true;
}

// Returns false both for a file that does not exist and for a name already listed. Names are
// compared with case, so callers should pass them in upper case.
bool cProjectParser::AddProjectFile(const std::string& name) {
  HwFileStatus st = HwStat(MakeProjectPath(name));
  if (!st.ok) return false;
  for (const auto& f : files)
    if (f->fileName == name) return false;
  files.push_back(HwFileRecord(name, st));
  return true;
}

void cProjectParser::RestatProjectFiles() {
  for (auto& f : files) {
    f->status = HwStat(MakeProjectPath(f->fileName));
    f->exists = f->status.ok ? 1 : 0;
    f->changed = 0;
  }
}

// Only sets the changed flags; RestatProjectFiles clears them. A file that has disappeared counts
// as changed, and files recorded as absent are skipped.
bool cProjectParser::FindChangedFiles() {
  bool any = false;
  for (auto& f : files) {
    if (!f->exists) continue;
    HwFileStatus now = HwStat(MakeProjectPath(f->fileName));
    if (!now.ok || now.size != f->status.size || now.mtime != f->status.mtime) {
      f->changed = 1;
      any = true;
    }
  }
  return any;
}

int cProjectParser::ReloadChangedFiles() {
  int reread = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->changed) continue;
    // The copied name and the loop by index stay valid even if reading a file adds to the list.
    // Only results of 1 are counted, so deleted files and headers do not raise the number.
    std::string name = files[i]->fileName;
    if (ReparseFile(MakeProjectPath(name)) == 1) ++reread;
  }
  return reread;
}

int cProjectParser::CheckForChangedFiles(int) {
  if (!FindChangedFiles()) return 0;
  int reread = ReloadChangedFiles();
  // Has to come last: it stores the new sizes and times and clears the flags that
  // ReloadChangedFiles works from.
  RestatProjectFiles();
  return reread;
}

// ---- load and class list file ----

bool cProjectParser::LoadProject(const std::string& path) {
  if (path.empty()) {
    Message("Error : No project file.");
    return false;
  }
  if (!ReadProjectFile(path)) return false;
  projectPath = path;
  std::string script;
  if (!FindResourceScript(script)) {
    Message("Not an MFC project. No resource script found.", MB_ICONINFORMATION);
    return false;
  }
  // Dialogs come first, because the class list file and LinkDialogsToClasses both write class
  // names into the dialog records.
  ReadDialogs(script);
  ReadMenuCommandIds(script);
  ReadAcceleratorCommandIds(script);
  // With a class list file the sources are not scanned here; SelectClass reads a class when it is
  // first asked for. Without one, all sources are read now, with handlers resolved before the data
  // maps are read and the dialogs linked at the end.
  if (ReadClassListFile()) return true;
  ReadAllAfxMsg();
  ReadAllAfxMsgMaps();
  ReadAllAfxData();
  ReadAllAfxDataInit();
  ResolveAllHandlers();
  ReadAllDataMaps();
  LinkDialogsToClasses();
  return true;
}

std::string cProjectParser::ClassListFileName() const {
  std::string leaf = projectPath;
  size_t slash = leaf.find_last_of("\\/");
  if (slash != std::string::npos) leaf = leaf.substr(slash + 1);
  // Windows looks for a profile file without a directory in its own directory, so the project
  // directory is put in front whenever it is known.
  return ReplaceExtension(projectDir.empty() ? leaf : projectDir + "\\" + leaf, ".cle");
}

bool cProjectParser::ReadClassListFile() {
  std::string name = ClassListFileName();
  useClassListFile = 0;
  if (!HwStat(name).ok) return false;
  useClassListFile = 1;
  classListFile = name;
  stateCount = std::atoi(ProfileText(name, "ClassCount", "Count", "0", 32).c_str());
  for (int i = 0; i < stateCount; ++i) {
    // The default has the form of a real row, so a missing key still yields one state and states
    // keeps the length stateCount. A row with a single comma keeps its class name, and its two
    // file names stay unset.
    std::string v = ProfileText(name, "Classes", "Class" + std::to_string(i), "Error,uninit.cpp,uninit.h", 1024);
    auto state = std::make_unique<cStateFileInfo>();
    state->className = state->sourceFile = state->headerFile = kHwNotSetLow;
    size_t c1 = v.find(',');
    if (c1 != std::string::npos) {
      state->className = v.substr(0, c1);
      size_t c2 = v.find(',', c1 + 1);
      if (c2 != std::string::npos) {
        state->sourceFile = v.substr(c1 + 1, c2 - c1 - 1);
        state->headerFile = v.substr(c2 + 1);
      }
    }
    states.push_back(std::move(state));
  }
  assocDialogCount = std::atoi(ProfileText(name, "AssocDialogCount", "Count", "0", 32).c_str());
  for (int i = 0; i < assocDialogCount; ++i) {
    std::string v = ProfileText(name, "AssocDialog", "Dialog" + std::to_string(i), "ErrorID,UninitializedClass", 1024);
    size_t comma = v.find(',');
    if (comma == std::string::npos) continue;
    std::string id = v.substr(0, comma);
    // Only dialogs already read from the resource script can take a class name; a row with an
    // unknown id is passed over.
    for (auto& d : dialogs) {
      if (d->dialogId == id) {
        d->className = v.substr(comma + 1);
        break;
      }
    }
  }
  return true;
}

bool cProjectParser::WriteClassListFile() {
  std::string name = ClassListFileName();
  char key[32], value[32];
  bool ok = true;
  auto put = [&](const char* section, const char* k, const std::string& v) {
    if (!WritePrivateProfileStringA(section, k, v.c_str(), name.c_str())) ok = false;
  };
  // With a class list file in use, classes may hold only what SelectClass has read so far, so the
  // rows are written from states. Otherwise classes holds the full scan and is the source.
  if (useClassListFile) {
    snprintf(value, sizeof value, "%d", stateCount);
    // Rows left from a longer list are not deleted. After a drop from 5 classes to 3, the keys
    // Class3 and Class4 remain in the file, but the reader stops at the count.
    put("ClassCount", "Count", value);
    int k = 0;
    for (const auto& s : states) {
      snprintf(key, sizeof key, "Class%d", k++);
      put("Classes", key, s->className + "," + s->sourceFile + "," + s->headerFile);
    }
  } else {
    snprintf(value, sizeof value, "%d", static_cast<int>(classes.size()));
    put("ClassCount", "Count", value);
    int k = 0;
    for (const auto& c : classes) {
      snprintf(key, sizeof key, "Class%d", k++);
      put("Classes", key, c->className + "," + c->sourceFile + "," + c->headerFile);
    }
  }
  assocDialogCount = 0;
  for (const auto& d : dialogs)
    if (d->className != kHwNotSet) ++assocDialogCount;
  snprintf(value, sizeof value, "%d", assocDialogCount);
  put("AssocDialogCount", "Count", value);
  int k = 0;
  for (const auto& d : dialogs) {
    if (d->className == kHwNotSet) continue;
    // The number advances only for dialogs that have a class, so the keys run without gaps up to
    // the count written before.
    snprintf(key, sizeof key, "Dialog%d", k++);
    put("AssocDialog", key, d->dialogId + "," + d->className);
  }
  if (!ok) Message(Fmt("Error writing the class list file %s.", name));
  return ok;
}

bool cProjectParser::SaveAll() {
  bool ok = true;
  // A failure does not stop the loop. The remaining classes and the class list file are still
  // written, and the result is false if any step failed.
  for (size_t i = 0; i < classes.size(); ++i)
    if (!WriteBackClass(*classes[i])) ok = false;
  if (!WriteClassListFile()) ok = false;
  return ok;
}

int cProjectParser::ReparseFile(const std::string& fileName) {
  std::string name = HwUpper(fileName);
  HwFileStatus st = HwStat(name);
  auto known = fileStamps.find(name);
  // Returns 0 when time and existence match the last stamp; the size is not compared here. A file
  // that stays missing is therefore cleaned up once, not at every call.
  if (known != fileStamps.end() && known->second.mtime == st.mtime && known->second.ok == st.ok) return 0;
  fileStamps[name] = st;
  if (!st.ok) {
    // For a deleted file its classes and its class list rows go first, so that SaveAll writes a
    // list without them.
    RemoveClassesForFile(name);
    RemoveClassListEntriesForFile(name);
    SaveAll();
    return -1;
  }
  // Searches the whole upper-case path, not just its end. Classes of the file are removed before
  // the rereads, so they are not held twice. Names with neither .CPP nor .RC, such as headers,
  // only have their stamp updated and give 0.
  if (name.find(".CPP") != std::string::npos) {
    RemoveClassesForFile(name);
    RereadAfxMsg(name);
    RereadAfxMsgMap(name);
    RereadAfxData(name);
    RereadAfxDataInit(name);
    ResolveAllHandlers();
    RereadDataMaps(name);
    return 1;
  }
  if (name.find(".RC") != std::string::npos) {
    std::string script = MakeProjectPath(name);
    ReadDialogs(script);
    ReadMenuCommandIds(script);
    ReadAcceleratorCommandIds(script);
    LinkDialogsToClasses();
    return 1;
  }
  return 0;
}

bool cProjectParser::RemoveClassesForFile(const std::string& fileName) {
  std::string full = MakeProjectPath(fileName);
  bool removed = false;
  for (size_t i = 0; i < classes.size();) {
    cMapInfo& c = *classes[i];
    bool match = (!c.sourceFile.empty() && HwEqualNoCase(MakeProjectPath(c.sourceFile), full)) ||
                 (!c.headerFile.empty() && HwEqualNoCase(MakeProjectPath(c.headerFile), full));
    if (!match) {
      ++i;
      continue;
    }
    // The class has to be written back before the erase destroys it. Pointers from FindClass to
    // this class are invalid afterwards. The index stays put, because the next class moves into
    // the freed place.
    WriteBackClass(c);
    classes.erase(classes.begin() + static_cast<long>(i));
    removed = true;
  }
  return removed;
}

bool cProjectParser::RemoveClassListEntriesForFile(const std::string& fileName) {
  std::string full = MakeProjectPath(fileName);
  bool removed = false;
  for (size_t i = 0; i < states.size();) {
    cStateFileInfo& s = *states[i];
    if (HwEqualNoCase(MakeProjectPath(s.sourceFile), full) || HwEqualNoCase(MakeProjectPath(s.headerFile), full)) {
      states.erase(states.begin() + static_cast<long>(i));
      // stateCount is kept equal to the number of states, because WriteClassListFile writes it as
      // the row count.
      --stateCount;
      removed = true;
    } else {
      ++i;
    }
  }
  return removed;
}

void cProjectParser::LinkDialogsToClasses() {
  // Goes over all classes first, because the matching below depends on hasDialogResource and
  // dialogId. If two classes name the same dialog, the first one wins, and a dialog without a
  // match keeps the class name it had.
  for (auto& c : classes) CheckDialogResource(*c);
  for (auto& d : dialogs) {
    for (auto& c : classes) {
      if (c->hasDialogResource && c->dialogId == d->dialogId) {
        d->className = c->className;
        break;
      }
    }
  }
}

void cProjectParser::RereadDataMaps(const std::string& path) {
  // The work list is shared by several readers, so it is emptied before use and again afterwards.
  ClearWorkFiles();
  CollectWorkFiles(path);
  for (size_t i = 0; i < workFiles.size(); ++i) ReadAfxDataMapFile(workFiles[i]->fileName);
  ClearWorkFiles();
}

void cProjectParser::ReadAllDataMaps() {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]->isSource) ReadAfxDataMapFile(MakeProjectPath(files[i]->fileName));
}

cMapInfo* cProjectParser::FindClass(const std::string& name) {
  for (auto& c : classes)
    if (c->className == name) return c.get();
  return nullptr;
}

cStateFileInfo* cProjectParser::FindState(const std::string& name) {
  for (auto& s : states)
    if (s->className == name) return s.get();
  return nullptr;
}

void cProjectParser::ReadClassSources(const std::string& header, const std::string& source) {
  ClearWorkFiles();
  AddWorkFile(MakeProjectPath(header));
  AddWorkFile(MakeProjectPath(source));
  // The paths are copied out so that the shared work list can be emptied before the readers run.
  std::vector<std::string> paths;
  for (auto& w : workFiles) paths.push_back(w->fileName);
  ClearWorkFiles();
  // Each pass covers both files before the next begins, so that what one file contributes is
  // present when the following pass needs it. Handlers are resolved between the init pass and the
  // data maps, as in LoadProject.
  for (const std::string& p : paths) ReadAfxMsgFile(p);
  for (const std::string& p : paths) ReadAfxMsgMapFile(p);
  for (const std::string& p : paths) ReadAfxDataFile(p);
  for (const std::string& p : paths) ReadAfxDataInitFile(p);
  ResolveAllHandlers();
  for (const std::string& p : paths) ReadAfxDataMapFile(p);
  // Storing the stamps makes a later ReparseFile return 0 for these files until one of them
  // changes.
  for (const std::string& p : paths) fileStamps[HwUpper(p)] = HwStat(p);
  LinkDialogsToClasses();
}

cMapInfo* cProjectParser::SelectClass(const std::string& name) {
  if (cMapInfo* c = FindClass(name)) return c;
  if (!useClassListFile) return nullptr;
  cStateFileInfo* s = FindState(name);
  if (!s) return nullptr;
  ReadClassSources(s->headerFile, s->sourceFile);
  // Searched again because the files may not contain the class any more; the result is then null.
  return FindClass(name);
}

std::string cProjectParser::FindLibraryBase(const std::string& name) {
  std::set<std::string> seen;
  std::string current = name;
  std::string last;
  bool foundAny = false;
  // Climbs from class to base class until it reaches a library class. CMyDlg over CBaseDlg over
  // CDialog gives "CDialog". The set of visited names ends the loop if classes name each other as
  // base.
  while (seen.insert(current).second) {
    std::string base;
    if (cMapInfo* c = classes.empty() ? nullptr : FindClass(current)) {
      base = c->baseClassName;
    } else if (cStateFileInfo* s = (!classes.empty() && useClassListFile) ? FindState(current) : nullptr) {
      (void)s;
      return foundAny ? last : std::string();
    } else {
      // The chain ends at a class that has not been read. Its name is returned if at least one
      // step was made, and an empty string if the starting class itself is unknown.
      return foundAny ? last : std::string();
    }
    foundAny = true;
    last = base;
    if (IsCommandTargetClass(base)) return base;
    current = base;
  }
  return last;
}
