// The rules of the project's member list that the Edit Project dialog, the Add File command and
// the project wizard share: whether a file may join a project, where an entry joins the ordered
// list, and the form in which a typed name joins it.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crest.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_paths.h"
#include "svc.h"

namespace projedit_impl {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\:/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Extension(const std::string& path) {
  const std::string base = BaseName(path);
  const std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? std::string() : base.substr(dot);
}

std::string WithExtension(const std::string& path, const char* ext) {
  const std::string base = BaseName(path);
  const std::size_t dot = base.rfind('.');
  const std::string stem = path.substr(0, path.size() - base.size()) + (dot == std::string::npos ? base : base.substr(0, dot));
  return stem + ext;
}

bool ExtIs(const std::string& path, const char* ext) { return lstrcmpiA(Extension(path).c_str(), ext) == 0; }

bool ExtIn(const std::string& path, std::initializer_list<const char*> exts) {
  for (const char* e : exts)
    if (ExtIs(path, e)) return true;
  return false;
}

bool Held(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& e : list)
    if (lstrcmpiA(e.c_str(), name.c_str()) == 0) return true;
  return false;
}

bool HeldWithAny(const std::vector<std::string>& list, const std::string& name, std::initializer_list<const char*> exts) {
  for (const char* e : exts)
    if (Held(list, WithExtension(name, e))) return true;
  return false;
}

int Refuse(bool show, const char* text) {
  if (show) MessageBoxA(svc::S().mainWindow, text, svc::ProductCaption(), MB_ICONEXCLAMATION | MB_TASKMODAL);
  return 0;
}

FARPROC CrestEntry(WORD ordinal) {
  static HMODULE crest = LoadLibraryA("crest");
  return crest ? GetProcAddress(crest, MAKEINTRESOURCEA(ordinal)) : nullptr;
}

bool IsJavaEdition() {
  auto answer = reinterpret_cast<CrestAnswerProc>(CrestEntry(kCrestIsJavaEdition));
  return answer ? answer() != 0 : false;
}

}  // namespace projedit_impl

namespace svc {

int CheckFileForProject(const char* nameIn, const char* mainProject, bool show, const std::vector<std::string>& list) {
  namespace pi = projedit_impl;
  const std::string name = nameIn ? nameIn : "";
  const std::string base = pi::BaseName(name);
  const std::string main = mainProject ? mainProject : "";
  // 1: what this edition cannot build, and project files the project manager does not read.
  if (pi::ExtIs(name, ".PRJ")) {
    if (!isThisProjectFileSupported(name.c_str())) return 0;
  } else if ((pi::ExtIn(name, {".JAVA", ".CLASS"}) && !pi::IsJavaEdition()) ||
             (pi::ExtIn(name, {".CPP", ".CXX", ".CC", ".CP", ".C", ".RES", ".ASM"}) && !IsCppEdition())) {
    return 0;
  }
  char text[256];
  if (lstrcmpiA(base.c_str(), main.c_str()) == 0) {
    std::snprintf(text, sizeof text, "You cannot include a project with the same name as the main project (\"%s\")", base.c_str());
    return pi::Refuse(show, text);
  }
  if (lstrcmpiA(base.c_str(), pi::WithExtension(main, ".mak").c_str()) == 0) {
    std::snprintf(text, sizeof text,
                  "You cannot include a make file with the same name as the main project make file (\"%s\")", base.c_str());
    return pi::Refuse(show, text);
  }
  if (pi::ExtIn(name, {".LNK", ".ZTQ", ".EXE", ".BPT", ".MAP", ".PIF", ".COM", ".ARF", ".OPN", ".OPT"}))
    return pi::Refuse(show, "You cannot include a file with that extension");
  if (ISACOMPILERINPUTFILE(name.c_str()) && pi::Held(list, pi::WithExtension(name, ".OBJ")))
    return pi::Refuse(show, "You cannot include this file because its output (.OBJ) file would conflict with another file in this project");
  if (ISACOMPILEROUTPUTFILE(name.c_str()) && pi::HeldWithAny(list, name, {".CPP", ".CXX", ".C"}))
    return pi::Refuse(show,
                      "You cannot include this file because it would get overwritten by the output (.OBJ) of another file already in this project");
  if (pi::ExtIs(name, ".RC") && pi::Held(list, pi::WithExtension(name, ".RES")))
    return pi::Refuse(show, "You cannot include this file because its output (.RES) file would conflict with another file in this project");
  if (pi::ExtIs(name, ".RES") && pi::Held(list, pi::WithExtension(name, ".RC")))
    return pi::Refuse(show,
                      "You cannot include this file because it would get overwritten by the output (.RES) of another file already in this project");
  if (ISAHEADERFILE(name.c_str()) && pi::Held(list, pi::WithExtension(name, ".SYM")))
    return pi::Refuse(show, "You cannot include this file because its output (.SYM) file would conflict with another file in this project");
  if (pi::ExtIs(name, ".SYM") && pi::HeldWithAny(list, name, {".HPP", ".HXX", ".H"}))
    return pi::Refuse(show,
                      "You cannot include this file because it would get overwritten by the output (.SYM) of another file already in this project");
  // 11: a bare name of letters spelling "untitled", a dot and at least one more character.
  const std::size_t dot = name.find('.');
  const bool untitled = dot == 8 && dot + 1 < name.size() && name.find_first_of("\\:/") == std::string::npos &&
                        lstrcmpiA(name.substr(0, dot).c_str(), "untitled") == 0;
  if (untitled) return pi::Refuse(show, "You cannot have an untitled file in this project");
  return 1;
}

int ProjectListInsertPos(const std::vector<std::string>& list, const char* name) {
  namespace pi = projedit_impl;
  const std::string n = name ? name : "";
  const std::string ext = pi::Extension(n), base = pi::BaseName(n).substr(0, pi::BaseName(n).size() - ext.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string e = pi::Extension(list[i]);
    const std::string b = pi::BaseName(list[i]).substr(0, pi::BaseName(list[i]).size() - e.size());
    const int byExt = lstrcmpiA(ext.c_str(), e.c_str());
    if (byExt < 0 || (byExt == 0 && lstrcmpiA(base.c_str(), b.c_str()) < 0)) return static_cast<int>(i);
  }
  return -1;
}

std::string QualifyTypedName(const char* typed, const char* projectDirectory) {
  const std::string name = typed ? typed : "";
  const char* dot = std::strrchr(name.c_str(), '.');
  if ((dot && lstrcmpiA(dot, ".LIB") == 0) || name.rfind("\\\\", 0) == 0) return name;
  if (IsRelativePath(name.c_str())) {
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    std::string dir = current;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    std::string result = lstrcmpiA(dir.c_str(), projectDirectory ? projectDirectory : "") == 0 ? name : dir + name;
    char buffer[MAX_PATH];
    lstrcpynA(buffer, result.c_str(), sizeof buffer);
    ReduceDots(buffer);
    return buffer;
  }
  char* full = nullptr;
  std::string result = name;
  if (GetFullPath(&full, name.c_str()) && full) result = full;
  if (full) freeMe(full);
  return result;
}

}  // namespace svc
