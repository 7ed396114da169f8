// conch: the shell tool, the runner's tool for every command word without a row of its own. A few
// commands it carries out itself (drive and directory changes, md, del, ren, echo, rem, the outside
// assembler); everything else is started as a program and waited for, interpreter commands through
// the command interpreter. The runner leaves the first argument alone for this tool, so argv[0] is
// the command word itself.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "conch.h"
#include "dllshell.h"
#include "interpcmds.h"
#include "runhouse.h"

namespace conch {

bool g_errorReported = false;

void ReportError(const char* text, const char* file) {
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(text);
  msg.msgType = eMsgError;
  msg.fileName = const_cast<char*>(file ? file : "");
  msg.lineNumber = -1;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  dllshell_message(&msg);
  g_errorReported = true;
}

void ReportInfo(const char* text) {
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(text);
  msg.msgType = eMsgInfo;
  msg.fileName = const_cast<char*>("");
  msg.lineNumber = -1;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  dllshell_message(&msg);
}

void ReportCommandLine(int argc, char** argv) {
  constexpr size_t kLimit = 512;
  std::string text;
  for (int i = 0; i < argc && argv[i]; ++i) {
    size_t grown = text.size() + (i ? 1 : 0) + std::strlen(argv[i]);
    if (grown > kLimit) break;
    if (i) text += ' ';
    text += argv[i];
  }
  dllshell_cmdline1(text.c_str());
}

namespace {

constexpr const char* kTitle = "Vantorix Command Line Emulator Version 7.00a1";
constexpr const char* kCopyright = "Copyright (C) Vantorix Corporation. All rights reserved.";
constexpr int kToolVersion = 0x700;

// The directory part of a name, up to and including its last separator or drive colon.
std::string DirectoryPart(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

int ChangeDrive(const char* word) {
  char drive[3] = {word[0], ':', '\0'};
  return SetCurrentDirectoryA(drive) ? 0 : 1;
}

int MakeDirectory(int argc, char** argv) {
  ReportCommandLine(argc, argv);
  if (argc == 1) return 0;
  if (argc != 2) return 1;
  DWORD attrs = GetFileAttributesA(argv[1]);
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return CreateDirectoryA(argv[1], nullptr) ? 0 : 1;
}

int ChangeDirectory(int argc, char** argv) {
  if (argc == 1) return 0;
  if (argc != 2) return 1;
  return SetCurrentDirectoryA(argv[1]) ? 0 : 1;
}

int Delete(int argc, char** argv) {
  ReportCommandLine(argc, argv);
  if (argc != 2) return 1;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(argv[1], &found);
  if (search == INVALID_HANDLE_VALUE) return 1;
  // The names found are deleted where the pattern looked, also when it names another directory.
  const std::string where = DirectoryPart(argv[1]);
  constexpr DWORD kSkip =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
  int result = 0;
  do {
    if (found.dwFileAttributes & kSkip) continue;
    std::string name = where + found.cFileName;
    if (!DeleteFileA(name.c_str())) {
      ReportError("File cannot be deleted (perhaps another process has it open)", name.c_str());
      result = 1;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return result;
}

int Rename(int argc, char** argv) {
  ReportCommandLine(argc, argv);
  if (argc < 3) {
    ReportError("Parameter missing", nullptr);
    return 1;
  }
  if (argc > 3) {
    ReportError("Extra parameters", nullptr);
    return 1;
  }
  const char* source = argv[1];
  const char* destination = argv[2];
  if (std::strpbrk(destination, "\\/:")) {
    ReportError("Destination may not specify directory or drive", destination);
    return 1;
  }
  std::string where = DirectoryPart(source);
  if (where == ".\\" || where == "./") where.clear();
  std::string target = where + destination;
  if (MoveFileA(source, target.c_str())) return 0;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      ReportError("No such file", source);
      break;
    case ERROR_ACCESS_DENIED:
      ReportError("Access denied", destination);
      break;
    case ERROR_NOT_SAME_DEVICE:
      ReportError("Cannot rename to another device", source);
      break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      ReportError("File already exists", destination);
      break;
    default:
      ReportError("Unknown error", nullptr);
      break;
  }
  return 1;
}

int Echo(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc && argv[i]; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  ReportInfo(text.c_str());
  return 0;
}

// The internal command for the word, or -1 when the word is none.
int RunInternal(int argc, char** argv, bool* internal) {
  *internal = true;
  const char* word = argv[0];
  if (std::strlen(word) == 2 && word[1] == ':' && IsCharAlphaA(word[0])) return ChangeDrive(word);
  if (lstrcmpiA(word, "md") == 0) return MakeDirectory(argc, argv);
  if (lstrcmpiA(word, "cd") == 0) return ChangeDirectory(argc, argv);
  if (lstrcmpiA(word, "del") == 0 || lstrcmpiA(word, "erase") == 0) return Delete(argc, argv);
  if (lstrcmpiA(word, "ren") == 0 || lstrcmpiA(word, "rename") == 0) return Rename(argc, argv);
  if (lstrcmpiA(word, "echo") == 0) return Echo(argc, argv);
  if (lstrcmpiA(word, "masm") == 0) return RunAssembler(argc, argv, false);
  if (lstrcmpiA(word, "masm386") == 0) return RunAssembler(argc, argv, true);
  if (lstrcmpiA(word, "rem") == 0) {
    ReportCommandLine(argc, argv);
    return 0;
  }
  *internal = false;
  return -1;
}

}  // namespace

}  // namespace conch

// Window enumeration procedures with which the shell tool finds the window of a program it
// started: the first window offered is stored where lParam points, and the enumeration stops.
extern "C" BOOL WINAPI conchEnumThreadWndProc(HWND window, LPARAM where) {
  if (where) *reinterpret_cast<HWND*>(where) = window;
  return FALSE;
}
extern "C" BOOL WINAPI conchEnumThreadWndProcForWin32s(HWND window, LPARAM where) {
  return conchEnumThreadWndProc(window, where);
}

int main(int argc, char** argv) {
  using namespace conch;
  if (argc < 1 || !argv[0]) return 1;
  char activity[14];
  lstrcpynA(activity, argv[0], sizeof activity);
  tToolData data{};
  data.Activity = activity;
  data.Title = const_cast<char*>(kTitle);
  data.Copyright = const_cast<char*>(kCopyright);
  data.ToolVersion = kToolVersion;
  dllshell_activity(&data);

  bool internal = false;
  int result = RunInternal(argc, argv, &internal);
  if (internal) return result;

  ReportCommandLine(argc, argv);
  result = RunProgram(argc, argv);
  // A program left behind because the build was stopped did not fail: the stop is no error.
  if (result != 0 && !g_errorReported && !_GetCancelFlagFromDLL()) ReportError("Command could not be performed", nullptr);
  return result;
}
