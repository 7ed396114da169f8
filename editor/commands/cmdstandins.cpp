#include "cmdstandins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apphost.h"
#include "atrium/standin.h"
#include "args.h"
#include "filepath.h"
#include "pf/module.h"
#include "verbtset.h"
#include "stddirs.h"

namespace {

constexpr char kCmdKeyHeader[] = "[Quill Keys]";

// The full path of a key file in the key directory; empty when there is no such directory.
std::string CmdKeyFilePath(const char* name) {
  cStdDirs* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId));
  if (!dirs) return {};
  cFilePath dir;
  dirs->GetKeyDirectory(&dir);
  dirs->Release();
  std::string path(static_cast<const char*>(dir));
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + name;
}

}  // namespace

int32_t cExecutorStandin::RegisterVerbSet(cVerbSet* set) {
  m_sets.push_back(set);
  return kQuillOk;
}

BOOL cExecutorStandin::HidesVerb(uint16_t verbId) {
  iHostServices* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  if (!host) return FALSE;
  BOOL hosted = host->IsHosted();
  host->Release();
  return hosted && VerbHiddenWhenHosted(verbId, pf::ThisModule());
}

BOOL cExecutorStandin::OnCmdMsg(UINT id, int code, void*, void*) {
  if (code != 0) return FALSE;
  cVerbRequest request;
  request.kind = 1;
  request.commandId = static_cast<uint16_t>(id);
  bool found = false;
  for (cVerbSet* set : m_sets)
    if ((found = set->Dispatch(&request) != 0)) break;
  QuillTrace("executor: command %u: verb %u, result %u", id, request.verbId, request.result);
  return found;
}

int32_t cExecutorStandin::ExecuteCommand(UINT commandId) {
  cVerbRequest request;
  request.kind = 1;
  request.commandId = static_cast<uint16_t>(commandId);
  for (cVerbSet* set : m_sets)
    if (set->Dispatch(&request)) break;
  QuillTrace("executor: run command %u: verb %u, result %u", commandId, request.verbId, request.result);
  return kQuillOk;
}

int32_t cExecutorStandin::ExecuteMacro(const char* macro) {
  QuillTrace("executor: run macro %s", macro ? macro : "");
  return kQuillOk;
}

uint32_t cExecutorStandin::RunVerb(uint16_t verbId, const char* name, const char* arguments) {
  cVerbSet* holder = nullptr;
  for (cVerbSet* set : m_sets) {
    if (name) {
      set->Enumerate([&](uint16_t id, const cStr& full, const char*, int) {
        if (!holder && strcmp(full, name) == 0) {
          holder = set;
          verbId = id;
        }
      });
    } else if (set->FindByVerb(verbId)) {
      holder = set;
    }
    if (holder) break;
  }
  cVerbRequest request;
  request.kind = 1;
  request.verbId = verbId;
  cArgs args;
  if (holder) {
    // The texts taken by the signature: "s" a text, "i" and "l" numbers.
    const char* sig = holder->GetArgSignature(verbId, nullptr);
    std::string rest = arguments ? arguments : "";
    for (const char* k = sig; k && *k && !rest.empty(); ++k) {
      size_t bar = rest.find('|');
      std::string one = rest.substr(0, bar);
      rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
      if (*k == 's')
        args.AddString(one.c_str());
      else
        args.AddInt(atoi(one.c_str()));
    }
    request.args = &args;
    holder->Dispatch(&request);
  }
  QuillTrace("executor: verb %u (%s) with %d arguments: result %u", verbId, name ? name : "by id", args.GetCount(),
             request.result);
  return request.result;
}

cKeyStatesStandin::cKeyStatesStandin() : tQuillComponent("key states", kIidKeyStates) {
  atrium::standin::LookupText("keystates", "KeyFile", m_name);
}

void cKeyStatesStandin::RegisterOptions() { QuillTrace("keystates: register options"); }

BOOL cKeyStatesStandin::LoadKeyFile(const char* name) {
  m_name = name ? name : "";
  std::string path = CmdKeyFilePath(m_name.c_str());
  bool ok = false;
  if (!path.empty()) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      char head[sizeof kCmdKeyHeader] = {};
      DWORD got = 0;
      ReadFile(h, head, sizeof kCmdKeyHeader - 1, &got, nullptr);
      ok = got == sizeof kCmdKeyHeader - 1 && memcmp(head, kCmdKeyHeader, got) == 0;
      CloseHandle(h);
    }
  }
  QuillTrace("keystates: load %s: %s", m_name.c_str(), ok ? "ok" : "failed");
  return ok;
}

BOOL cKeyStatesStandin::SaveKeyFile(const char* name) {
  std::string path = CmdKeyFilePath(name);
  bool ok = false;
  if (!path.empty()) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      std::string text = std::string(kCmdKeyHeader) + "\r\nF1=Help\r\nCtrl+S=SaveFile\r\n";
      DWORD put = 0;
      ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
      CloseHandle(h);
    }
  }
  QuillTrace("keystates: save %s: %s", name, ok ? "ok" : "failed");
  return ok;
}

void cKeyStatesStandin::SetKeyNames(const uint8_t* table, size_t size) {
  // Records {u16 key code, zero-terminated name}, ended by a zero code.
  int count = 0;
  size_t at = 0;
  while (table && at + 2 <= size) {
    unsigned code = table[at] | (table[at + 1] << 8);
    if (!code) break;
    at += 2;
    while (at < size && table[at]) ++at;
    ++at;
    ++count;
  }
  QuillTrace("keystates: %d key names", count);
}

void cMacroManagerStandin::SetHelpFile(const char* path) { QuillTrace("macros: help file %s", path ? path : "(none)"); }

const char* cMacroManagerStandin::FindCommand(UINT commandId) {
  if (commandId < 6196 || commandId > 6227) return nullptr;
  snprintf(m_found, sizeof m_found, "Macro%u", commandId - 6196 + 1);
  return m_found;
}
