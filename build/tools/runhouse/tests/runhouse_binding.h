// The runner loaded by its Windows name, with its exports bound by name, for the tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "runhouse.h"

struct RunnerBinding {
  HMODULE module = nullptr;
  decltype(&_FindDll) FindDll = nullptr;
  decltype(&_LoadDll) LoadDll = nullptr;
  decltype(&_RunDll) RunDll = nullptr;
  decltype(&_GetDllReturnCode) GetDllReturnCode = nullptr;
  decltype(&_FreeAllDlls) FreeAllDlls = nullptr;
  decltype(&_SetCancelFlagTrueForDLL) SetCancelTrue = nullptr;
  decltype(&_SetCancelFlagFalseForDLL) SetCancelFalse = nullptr;
  decltype(&_GetCancelFlagFromDLL) GetCancel = nullptr;
  decltype(&_GetCompilerFlags) GetCompilerFlags = nullptr;
  decltype(&_SetCompilerFlags) SetCompilerFlags = nullptr;

  template <class T>
  static T Bind(HMODULE m, const char* name) {
    return reinterpret_cast<T>(GetProcAddress(m, name));
  }

  // The test tools lie in a test-only folder: the rows of the separately delivered tools are
  // pointed at it (a real tool of that name beside the programs is never loaded by these tests).
  // A row whose file is not there loads nothing.
  static std::string FixtureFolder() {
    std::string w = std::string("C:") + RUNHOUSE_FIXTURE_DIR;
    for (char& c : w)
      if (c == '/') c = '\\';
    return w + "\\";
  }
  static void UseTestTools(tToolRow* (*find)(const char*)) {
    static const char* const kTools[] = {"qn", "qnc", "qnpp", "qpp", "link", "link32", "unasm", "javac", "qj"};
    static std::deque<std::string> names;  // a deque keeps the texts where they are
    for (const char* tool : kTools) {
      tToolRow* row = find(tool);
      if (!row || row == find(nullptr)) continue;
      std::string base = row->dllName;
      if (base.find('\\') != std::string::npos) continue;  // pointed there already
      names.push_back(FixtureFolder() + base);
      row->dllName = names.back().c_str();
    }
  }
  // The name the runner's messages give a tool's DLL.
  static std::string FixtureName(const char* file) { return FixtureFolder() + file; }

  bool Load() {
    module = LoadLibraryA("runhouse.DLL");
    if (!module) return false;
    FindDll = Bind<decltype(FindDll)>(module, "_FindDll");
    LoadDll = Bind<decltype(LoadDll)>(module, "_LoadDll");
    RunDll = Bind<decltype(RunDll)>(module, "_RunDll");
    GetDllReturnCode = Bind<decltype(GetDllReturnCode)>(module, "_GetDllReturnCode");
    FreeAllDlls = Bind<decltype(FreeAllDlls)>(module, "_FreeAllDlls");
    SetCancelTrue = Bind<decltype(SetCancelTrue)>(module, "_SetCancelFlagTrueForDLL");
    SetCancelFalse = Bind<decltype(SetCancelFalse)>(module, "_SetCancelFlagFalseForDLL");
    GetCancel = Bind<decltype(GetCancel)>(module, "_GetCancelFlagFromDLL");
    GetCompilerFlags = Bind<decltype(GetCompilerFlags)>(module, "_GetCompilerFlags");
    SetCompilerFlags = Bind<decltype(SetCompilerFlags)>(module, "_SetCompilerFlags");
    bool bound = FindDll && LoadDll && RunDll && GetDllReturnCode && FreeAllDlls && SetCancelTrue && SetCancelFalse &&
                 GetCancel && GetCompilerFlags && SetCompilerFlags;
    if (bound) UseTestTools(FindDll);
    return bound;
  }

  // Frees the tools and the runner, so that the next load starts it afresh (its settings read again).
  void Unload() {
    if (!module) return;
    if (FreeAllDlls) FreeAllDlls();
    FreeLibrary(module);
    *this = RunnerBinding{};
  }
};

// What a run reported through its callbacks.
struct Reports {
  std::vector<tToolMsg> messages;  // texts copied into `texts`
  std::vector<std::string> texts;
  std::vector<std::string> output;
};

inline Reports* g_reports = nullptr;

inline void RecordMessage(const tToolMsg* msg) {
  g_reports->messages.push_back(*msg);
  g_reports->texts.push_back(msg->msgText ? msg->msgText : "(null)");
  g_reports->messages.back().msgText = nullptr;
  g_reports->messages.back().fileName = msg->fileName && !*msg->fileName ? nullptr : msg->fileName;
}

inline void RecordOutput(const char* text) { g_reports->output.push_back(text); }

inline tToolCallbacks RecordingCallbacks() {
  tToolCallbacks cb{};
  cb.version = TOOL_CALLBACKS_VERSION;
  cb.ReportMessage = &RecordMessage;
  cb.ReportOutput = &RecordOutput;
  return cb;
}

// An argument vector the runner may rewrite, ended by null.
struct Args {
  std::vector<std::string> words;
  std::vector<char*> ptrs;
  explicit Args(std::vector<std::string> w) : words(std::move(w)) {
    for (auto& s : words) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return ptrs.data(); }
};
