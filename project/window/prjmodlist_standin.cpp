// Stand-in for ADDENTRYTOPRJMODLIST (prjmodlist_standin.h): records what the debugger hands over.
#include "prjmodlist_standin.h"

#include <cstring>

namespace PrjModList {
namespace {
// Keeps each non-null module record in one shared list, in call order and with duplicates, and can
// lay a record out as bytes.
std::vector<Entry> pm_recorded;
// Bounded, since a field filled to its last byte has no terminator.
std::string PmText(const char* s, size_t cap) { return std::string(s, strnlen(s, cap)); }
}  // namespace
std::vector<Entry>& Recorded() { return pm_recorded; }
std::vector<uint8_t> Serialise(const PrjModuleRec& rec) {
  // 2 + 260 + 260 + 1 bytes, without the padding the struct itself may have.
  std::vector<uint8_t> out(523, 0);
  out[0] = uint8_t(rec.module);
  out[1] = uint8_t(rec.module >> 8);
  memcpy(out.data() + 2, rec.source, 260);
  memcpy(out.data() + 262, rec.symbolFile, 260);
  out[522] = rec.absent;
  return out;
}
}  // namespace PrjModList

void ADDENTRYTOPRJMODLIST(const PrjModuleRec* rec) {
  if (!rec) return;
  PrjModList::Recorded().push_back({rec->module, PrjModList::PmText(rec->source, 260),
                                    PrjModList::PmText(rec->symbolFile, 260), rec->absent});
}
