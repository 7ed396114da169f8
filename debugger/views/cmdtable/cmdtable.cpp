// The debugger's command tables (cmdtable.h).
#include "cmdtable.h"

#include <array>

namespace {
std::array<ViewCmdTable::Proc, 256>& CtViewProcs() {
  static std::array<ViewCmdTable::Proc, 256> t;
  return t;
}
std::array<DbgOps::Proc, 256>& CtOps() {
  static std::array<DbgOps::Proc, 256> t;
  return t;
}
bool CtInRange(int n) { return n >= 0 && n < 256; }
}  // namespace

namespace ViewCmdTable {
void Install(int code, Proc proc) {
  if (CtInRange(code)) CtViewProcs()[size_t(code)] = std::move(proc);
}
bool Installed(int code) { return CtInRange(code) && bool(CtViewProcs()[size_t(code)]); }
bool Run(int code) {
  if (!Installed(code)) return false;
  // A copy: the procedure may install another one in its own entry while it runs.
  Proc proc = CtViewProcs()[size_t(code)];
  proc();
  return true;
}
}  // namespace ViewCmdTable

namespace DbgOps {
void Install(int index, Proc proc) {
  if (CtInRange(index)) CtOps()[size_t(index)] = std::move(proc);
}
bool Installed(int index) { return CtInRange(index) && bool(CtOps()[size_t(index)]); }
bool Run(int index, uint32_t argument) {
  if (!Installed(index)) return false;
  Proc proc = CtOps()[size_t(index)];
  proc(argument);
  return true;
}
}  // namespace DbgOps
