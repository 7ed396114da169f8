// The debugger's live settings and the project's debugging options (see dbgoptions.h).
#include "dbgoptions.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "dbg/dbgoptions.h"
#include "dbg/kernel.h"
#include "exclist.h"
#include "roster_options.h"

namespace atrium::DbgLive {
namespace {

// The project's list of files to debug: entries of 130 bytes (1, the name's length with its
// terminator, the name), at most 31, ended by three zero bytes.
constexpr size_t kDlEntry = 130, kDlMaxEntries = 31, kDlMaxName = 127;

Settings g_dlSettings;
std::vector<uint32_t> g_dlJavaStops;

}  // namespace

Settings& Get() { return g_dlSettings; }

void LoadFromProject() {
  tagDEBUGGER_OPT block{};
  void* list = nullptr;
  GETDEBUGGINGOPTIONS(&block, &list);
  Settings& s = g_dlSettings;
  s.debugStartup = block.dbgStartup ? 1 : 0;
  s.loadSymbols = block.dbgLoadSymbols ? 1 : 0;
  s.modeBits = static_cast<uint32_t>(block.dbgDllMode) & (kModeSpecific | kModeAll);
  s.files.clear();
  const auto* in = static_cast<const unsigned char*>(list);
  for (size_t i = 0; in && i < kDlMaxEntries; ++i) {
    const unsigned char* e = in + i * kDlEntry;
    if (!e[0] || !e[1] || !e[2]) break;
    char name[kDlMaxName + 1] = {};
    std::memcpy(name, e + 2, kDlMaxName);
    s.files.emplace_back(name);
  }
  // The record's settings of the debugger: watchpoints (2 hardware, 1 software, 0 none), the
  // connection (2 network node, 1 serial line), its speed and port; the DLLs' symbols (1 all, 2 ask).
  DbgOptions::Settings& o = DbgOptions::Get();
  o.allDlls = block.dbgDllMode == 1;
  o.askDll = block.dbgDllMode == 2;
  o.hardwareWatch = block.dbgDisplay == 2;
  dbg::WatchMode = static_cast<uint8_t>(block.dbgDisplay == 2 ? 2 : block.dbgDisplay == 1 ? 1 : 0);
  if (block.dbgConnection == 2) {
    o.targetLayerOn = true;
    o.remoteKind = 1;
    o.nodeIsAddress = false;
    std::memset(o.node, 0, sizeof o.node);
    std::memcpy(o.node, block.dbgNode, strnlen(block.dbgNode, 13));
  } else if (block.dbgConnection == 1) {
    o.targetLayerOn = true;
    o.remoteKind = 0;
    if (block.dbgBaud == 3 || block.dbgBaud == 5 || block.dbgBaud == 6) o.speedCode = static_cast<uint8_t>(block.dbgBaud);
    o.comPort = block.dbgPort == 1 ? 2 : 1;
  }
  // The programs and DLLs to debug: the project's that are there, then those the options named.
  std::vector<std::string> given = o.dlls;
  o.dlls.clear();
  for (const std::string& f : s.files)
    if (GetFileAttributesA(f.c_str()) != INVALID_FILE_ATTRIBUTES) o.dlls.push_back(f);
  for (const std::string& g : given)
    if (std::find(o.dlls.begin(), o.dlls.end(), g) == o.dlls.end()) {
      o.dlls.push_back(g);
      if (!o.allDlls) o.askDll = true;
    }
}

void SaveToProject() {
  tagDEBUGGER_OPT block{};
  GETDEBUGGINGOPTIONS(&block, nullptr);
  const Settings& s = g_dlSettings;
  block.dbgStartup = s.debugStartup;
  block.dbgLoadSymbols = s.loadSymbols;
  block.dbgDllMode = static_cast<int32_t>(s.modeBits);
  const DbgOptions::Settings& o = DbgOptions::Get();
  block.dbgDisplay = dbg::WatchMode == 0 ? 0 : o.hardwareWatch ? 2 : 1;
  block.dbgConnection = !o.targetLayerOn ? 4 : o.remoteKind == 1 ? 2 : o.remoteKind == 0 ? 1 : o.remoteKind == 2 ? 3 : 4;
  std::memset(block.dbgNode, 0, sizeof block.dbgNode);
  std::memcpy(block.dbgNode, o.node, o.nodeIsAddress ? 12 : strnlen(o.node, 14));
  block.dbgBaud = o.speedCode == 5 || o.speedCode == 6 ? o.speedCode : 3;
  block.dbgPort = o.comPort == 2 ? 1 : 0;
  std::vector<unsigned char> list(4096, 0);
  size_t at = 0;
  for (const std::string& f : s.files) {
    // A name the project's list cannot hold is left out rather than cut into another file's.
    if (f.empty() || f.size() > kDlMaxName) continue;
    if (at / kDlEntry >= kDlMaxEntries) break;
    list[at] = 1;
    list[at + 1] = static_cast<unsigned char>(std::min<size_t>(f.size() + 1, 255));
    std::memcpy(&list[at + 2], f.data(), f.size());
    at += kDlEntry;
  }
  SETDEBUGGINGOPTIONS(&block, list.data());
}

void ApplyJavaOptions() {
  g_dlJavaStops.clear();
  const int was = ExcList::Selected();
  ExcList::Select(ExcList::kJava);
  for (const ExcList::ExceptionEntry& e : ExcList::Get())
    if (e.action == 0) g_dlJavaStops.push_back(e.code);
  ExcList::Select(was);
}

const std::vector<uint32_t>& JavaStopCodes() { return g_dlJavaStops; }

}  // namespace atrium::DbgLive
