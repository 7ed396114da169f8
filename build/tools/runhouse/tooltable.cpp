// The tool table: command words mapped to tool DLLs, loaded on first use and kept until a build ends.
#include <windows.h>

#include <string>

#include "runhouse.h"
#include "sharedstate.h"

namespace {

#define TOOL_ROW(tool, dll, cls, entry, version) {tool, dll, cls, "", entry, version, nullptr, nullptr, nullptr}

tToolRow g_toolTable[] = {
    TOOL_ROW("qn", "QND.DLL", 0, "_QNDEntry", "_QNDVersion"),
    TOOL_ROW("qnc", "QNCND.DLL", 0, "_QNCEntry", "_QNCVersion"),
    TOOL_ROW("qnpp", "QNPPND.DLL", 0, "_QNPPEntry", "_QNPPVersion"),
    TOOL_ROW("qpp", "QPPND.DLL", 3, "_QPPEntry", "_QPPVersion"),
    TOOL_ROW("link", "bindtool.DLL", 1, "_LinkEntry", "_LinkVersion"),
    TOOL_ROW("link32", "bindtool.DLL", 1, "_LinkEntry", "_LinkVersion"),
    TOOL_ROW("daz", "kilntool.DLL", 0, "_DAZEntry", "_DAZVersion"),
    TOOL_ROW("unasm", "unasm.DLL", 2, "_UNASMEntry", "_UNASMVersion"),
    TOOL_ROW("lib", "archivist.DLL", 7, "_LIBEntry", "_LIBVersion"),
    TOOL_ROW("tinker", "tinkertool.dll", 6, "_MakeEntry", "_MakeVersion"),
    TOOL_ROW("javac", "brewtool.DLL", 8, "_JavaCEntry", "_JavaCVersion"),
    TOOL_ROW("qj", "qj.dll", 8, "_QJEntry", "_QJVersion"),
    // The import-library maker has no command word of its own otherwise: an unknown word would go
    // to the shell tool, which would look for a program of that name.
    TOOL_ROW("implib", "stubsmith.DLL", 7, "_IMPLIBEntry", "_IMPLIBVersion"),
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Tools not in the table run through the shell tool.
tToolRow g_defaultRow = TOOL_ROW("", "conch.DLL", 4, "_ShellEntry", "_ShellVersion");

#undef TOOL_ROW

void ClearRow(tToolRow* row) {
  row->module = nullptr;
  row->entry = nullptr;
  row->version = nullptr;
}

}  // namespace

namespace runhouse {
bool IsDefaultRow(const tToolRow* row) { return row == &g_defaultRow; }
}  // namespace runhouse

PF_BEGIN_C

PFAPI tToolRow* _FindDll(const char* toolName) {
  if (!toolName) return &g_defaultRow;
  std::string word(toolName);
  size_t dot = word.find('.');
  if (dot != std::string::npos) word.resize(dot);
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (tToolRow* row = g_toolTable; row->toolName; ++row) {
    if (word == row->toolName) return row;
  }
  return &g_defaultRow;
}

PFAPI int _LoadDll(tToolRow* row) {
  if (row->module) return RUNDLL_OK;
  HMODULE module = LoadLibraryA(row->dllName);
  if (!module) {
    ClearRow(row);
    return RUNDLL_NOT_LOADED;
  }
  row->version = reinterpret_cast<tToolVersionProc>(GetProcAddress(module, row->versionName));
  row->entry = reinterpret_cast<tToolEntryProc>(GetProcAddress(module, row->entryName));
  if (!row->entry) {
    FreeLibrary(module);
    ClearRow(row);
    return RUNDLL_NO_ENTRY;
  }
  row->module = module;
  return RUNDLL_OK;
}

PFAPI void _FreeAllDlls(void) {
  if (runhouse::g_runningCount > 0) return;
  // Each loaded row holds its own reference, also rows that share one DLL.
  for (tToolRow* row = g_toolTable; row->toolName; ++row) {
    if (!row->module) continue;
    FreeLibrary(row->module);
    ClearRow(row);
  }
}

PF_END_C
