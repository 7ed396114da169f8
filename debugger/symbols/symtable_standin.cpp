// Stand-in module symbols and caption status (sym/symtable_standin.h).
#include "sym/symtable_standin.h"

namespace SymTable {
namespace {
// A module's number is its index here plus one, so entry 0 is module 1 and 0 names no module.
// Procedures inside a module are numbered the same way.
std::vector<Module> st_modules;
}
void Clear() { st_modules.clear(); }
uint16_t AddModule(const std::string& fileName, uint8_t language) {
  Module m;
  m.fileName = fileName;
  m.language = language;
  st_modules.push_back(m);
  return uint16_t(st_modules.size());
}
void SetMemoryModel(uint16_t module, uint8_t model) {
  if (module >= 1 && module <= st_modules.size()) st_modules[module - 1].memoryModel = model;
}
void AddType(uint16_t module, const std::string& name, const ExprTypeDesc& type) {
  if (module >= 1 && module <= st_modules.size()) st_modules[module - 1].types.emplace_back(name, type);
}
void AddGlobal(uint16_t module, const Global& g) {
  if (module >= 1 && module <= st_modules.size()) st_modules[module - 1].globals.push_back(g);
}
// Returns the procedure's number within its module, counted from 1, which AddLocal then needs. 0
// means the module number was out of range and nothing was stored.
uint16_t AddProc(uint16_t module, const Proc& p) {
  if (module < 1 || module > st_modules.size()) return 0;
  st_modules[module - 1].procs.push_back(p);
  return uint16_t(st_modules[module - 1].procs.size());
}
void AddLocal(uint16_t module, uint16_t proc, const Local& l) {
  if (module >= 1 && module <= st_modules.size() && proc >= 1 && proc <= st_modules[module - 1].procs.size())
    st_modules[module - 1].procs[proc - 1].locals.push_back(l);
}
uint16_t LastModule() { return uint16_t(st_modules.size()); }
// The pointer leads into st_modules, so adding a module or calling Clear can leave it dangling.
const Module* GetModule(uint16_t module) {
  return module >= 1 && module <= st_modules.size() ? &st_modules[module - 1] : nullptr;
}
const Proc* GetProc(uint16_t module, uint16_t proc) {
  const Module* m = GetModule(module);
  return m && proc >= 1 && proc <= m->procs.size() ? &m->procs[proc - 1] : nullptr;
}
bool FindProc(dbg::TargetAddrRec a, uint16_t* module, uint16_t* proc) {
  for (size_t i = 0; i < st_modules.size(); ++i)
    for (size_t j = 0; j < st_modules[i].procs.size(); ++j) {
      const Proc& p = st_modules[i].procs[j];
      // The range is half open: a procedure at 0x100 with length 0x20 matches 0x100 to 0x11F. The
      // comparison uses offsets alone, and the first match in module and procedure order wins.
      if (a.offset >= p.start.offset && a.offset < p.start.offset + p.length) {
        *module = uint16_t(i + 1);
        *proc = uint16_t(j + 1);
        return true;
      }
    }
  *module = 0;
  *proc = 2072;
  return false;
}
}  // namespace SymTable
