// The debugger's live settings (see dbgoptions_standin.h).
#include "dbgoptions_standin.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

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
}

void SaveToProject() {
  tagDEBUGGER_OPT block{};
  GETDEBUGGINGOPTIONS(&block, nullptr);
  const Settings& s = g_dlSettings;
  block.dbgStartup = s.debugStartup;
  block.dbgLoadSymbols = s.loadSymbols;
  block.dbgDllMode = static_cast<int32_t>(s.modeBits);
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
