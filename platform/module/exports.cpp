// GetProcAddress: a module's export table by ordinal and name, its dynamic symbols, and the plain
// forms of decorated names.
#include <dlfcn.h>

#include <cctype>
#include <cstring>

#include "module_table.h"

namespace pf::mod {

namespace {

constexpr DWORD kMaxExports = 65536;

const pf_export_table* Exports(Module& m) {
  if (!m.exportsLooked) {
    m.exportsLooked = true;
    // dlsym also searches the modules this one needs: only the module's own table counts.
    auto* t = static_cast<const pf_export_table*>(dlsym(m.dl, "pf_module_exports"));
    if (t && Belongs(t, m.map) && t->magic == PF_EXPORT_TABLE_MAGIC && t->version == PF_EXPORT_TABLE_VERSION &&
        t->count <= kMaxExports && (t->entries || t->count == 0))
      m.exports = t;
  }
  return m.exports;
}

FARPROC ByOrdinal(Module& m, WORD ordinal) {
  const pf_export_table* t = Exports(m);
  if (!t || ordinal == 0) return nullptr;
  for (DWORD i = 0; i < t->count; ++i) {
    if (t->entries[i].ordinal == ordinal && t->entries[i].proc) return t->entries[i].proc;
  }
  return nullptr;
}

FARPROC ByName(Module& m, const std::string& name) {
  if (const pf_export_table* t = Exports(m)) {
    for (DWORD i = 0; i < t->count; ++i) {
      const pf_export_entry& e = t->entries[i];
      if (e.name && e.proc && name == e.name) return e.proc;
    }
  }
  if (!m.dl) return nullptr;
  void* sym = dlsym(m.dl, name.c_str());
  if (sym && Belongs(sym, m.map)) return reinterpret_cast<FARPROC>(sym);
  return nullptr;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The plain name of a decorated one: "_Name@8", "_Name", "Name@8" and "@Name@8" are "Name"; empty
// when the name carries no decoration.
std::string Undecorate(std::string_view name) {
  std::string_view s = name;
  bool changed = false;
  size_t at = s.rfind('@');
  if (at != std::string_view::npos && at > 0 && AllDigits(s.substr(at + 1))) {
    s = s.substr(0, at);
    changed = true;
  }
  if (!s.empty() && (s[0] == '_' || (changed && s[0] == '@'))) {
    s.remove_prefix(1);
    changed = true;
  }
  return changed && !s.empty() ? std::string(s) : std::string();
}

}  // namespace

}  // namespace pf::mod

using namespace pf::mod;

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  ModuleRef m = Find(hModule);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  FARPROC p = nullptr;
  if (IS_INTRESOURCE(lpProcName)) {
    p = ByOrdinal(*m, LOWORD(lpProcName));
  } else {
    std::string name(lpProcName);
    p = ByName(*m, name);
    if (!p) {
      std::string plain = Undecorate(name);
      if (!plain.empty()) p = ByName(*m, plain);
    }
  }
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return p;
}
