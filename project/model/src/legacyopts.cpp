// The older headerless option files ("QOVDEF.OPT" and the option files of old projects) and the
// loading of the environment's default option sets.
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>

#include "optforms.h"
#include "roster_options.h"

namespace legacyopts {

// Reads a headerless option file into global buffers and spreads its packed fields over the two
// current-format option sets. LoadProjectOptions must fill g_fixed and g_texts before
// ConvertLegacyOptions runs, and must select a set before each conversion, because the conversion
// writes to whichever set is current. INITPROJECTOPTIONS tries the current default file first,
// then the legacy one, then plain defaults.
unsigned char g_fixed[181];
unsigned char g_texts[3628];
int g_mappedType = 0;

// Joins two bytes, low byte first, so fields may lie at odd offsets. The offset may be at most
// 179, as g_fixed ends at 180.
uint32_t U16(int off) { return static_cast<uint32_t>(g_fixed[off] | (g_fixed[off + 1] << 8)); }
int32_t I16(int off) { return static_cast<int16_t>(U16(off)); }
uint32_t Bits(int off, uint32_t mask) { return U16(off) & mask; }

// oldSize is the field's width in the file; it bounds the scan because a completely filled field
// has no terminating zero.
void Text(char* dst, std::size_t size, int off, std::size_t oldSize) {
  std::string t(reinterpret_cast<const char*>(g_fixed + off), strnlen(reinterpret_cast<const char*>(g_fixed + off), oldSize));
  roster::CopyField(dst, size, t.c_str());
}

std::string OldText(int off) {
  const char* p = reinterpret_cast<const char*>(g_texts + off);
  std::size_t room = sizeof g_texts - static_cast<std::size_t>(off);
  return std::string(p, strnlen(p, room));
}

int MapType(int old) {
  static const int kMap[] = {0, 1, 10, 11, 2, 3, 6, 8};
  return old >= 0 && old <= 7 ? kMap[old] : 0;
}

}  // namespace legacyopts

namespace roster {

void CancelCurrentProjectFromOptions();

bool ConvertLegacyOptions(int setIndex) {
  using namespace legacyopts;
  tagOPTION_SET& set = *Options().current;
  tagALL_OPT& o = set.opt;
  // The pattern for flag words here: the masked bits come from the file and the set's other bits
  // keep their values.
  o.source.sourceFlags = (o.source.sourceFlags & ~0xFFu) | Bits(0, 0xFF);
  o.source.prototypeMode = I16(2);
  o.source.charBehavior = I16(4);
  o.source.intlCharSet = I16(6);
  o.model.modelFlags = (o.model.modelFlags & ~7u) | Bits(8, 7);
  o.model.memoryModel = I16(10);
  o.optimize.optimizeFlags = (o.optimize.optimizeFlags & ~0x3FFFu) | Bits(12, 0x3FFF);
  o.optimize.optimizeMode = I16(14);
  {
    uint32_t l = U16(18);
    auto bit = [&](int b) { return (l >> b) & 1u; };
    // Old bits move to new places, bit 1 is always set, and old bit 11 feeds both 6 and 8. A word
    // of 0x0808 (bits 3 and 11) gives 0x143.
    o.prolog.prologFlags = bit(3) | (1u << 1) | (bit(10) << 2) | (bit(1) << 3) | (bit(4) << 4) | (bit(7) << 5) | (bit(11) << 6) | (bit(11) << 8);
    o.prolog.prologMode = 5;
    o.prolog.prologGeneration = o.prolog.prologStyle = 0;
  }
  {
    uint32_t c = U16(20);
    // Bit 7 is outside the mask and keeps its value, so old bits 7 to 9 land one place higher:
    // 0x0280 becomes 0x500.
    uint32_t cf = o.codeGen.codeFlags & ~0x77Fu;
    cf |= c & 0x7F;
    cf |= ((c >> 7) & 1u) << 8;
    cf |= ((c >> 8) & 1u) << 9;
    cf |= ((c >> 9) & 1u) << 10;
    o.codeGen.codeFlags = cf;
  }
  o.codeGen.targetCpu = I16(22);
  o.codeGen.structAlign = I16(24);
  o.output.outputFlags = (o.output.outputFlags & ~0xFFu) | Bits(26, 0xFF);
  o.output.verboseLevel = I16(28);
  o.output.warningMode = I16(30);
  o.warningMask = (o.warningMask & ~0xFFFu) | Bits(32, 0xFFF);
  // Only set 1 takes the debug word; set 0 keeps the debug options it had.
  if (setIndex == 1) {
    uint32_t old = U16(34);
    uint32_t d = old & 0x1FFu;
    // Bit 6 is dropped when bit 0 is set: 0x41 is passed on as 0x01.
    if (old & 1u) d &= ~(1u << 6);
    o.debug = optfile::FromOldDebug(d);
  }
  o.browseInfo = I16(36);
  {
    uint32_t l = U16(38);
    uint32_t lf = o.link.linkFlags & ~0x1FFFu;
    lf |= l & 3u;
    // Old bit 2 has no successor, so the bits above it move down by one: 0x2009 (bits 0, 3 and 13)
    // gives 0x1005.
    for (int b = 3; b <= 13; ++b)
      if ((l >> b) & 1u) lf |= 1u << (b - 1);
    lf &= ~(1u << 17);
    lf |= 1u << 18;
    if (U16(40) & 2u)
      lf |= 1u << 15;
    else
      lf &= ~(1u << 15);
    o.link.linkFlags = lf;
  }
  Text(o.link.packCodeSize, 6, 44, 6);
  Text(o.link.packDataSize, 6, 50, 10);
  Text(o.link.stackSize, 14, 60, 14);
  Text(o.link.baseAddress, 14, 74, 14);
  Text(o.link.exeVersion, 14, 88, 14);
  o.def.defAppKind = I16(102);
  // Old bits 1 and 2 become bits 0 and 1, so 6 turns into 3.
  o.def.defLibFlags = (o.def.defLibFlags & ~3u) | ((U16(104) >> 1) & 3u);
  o.def.codeSegFlags = (o.def.codeSegFlags & ~0xFFu) | Bits(106, 0xFF);
  o.def.codeSegMode = I16(108);
  o.def.dataSegFlags = (o.def.dataSegFlags & ~0xFFu) | Bits(110, 0xFF);
  o.def.dataInstance = I16(112);
  Text(o.def.heapSize, 14, 114, 14);
  o.make.makeMode = I16(128);
  o.make.yieldMode = I16(130);
  o.make.reportMode = I16(132);
  o.make.makeFlags = (o.make.makeFlags & ~1u) | Bits(134, 1);
  {
    uint32_t r = U16(136);
    // Bit 4 is kept from the set, and old bits 4 and 5 move to 5 and 6: 0x31 gives 0x61.
    uint32_t rf = o.rc.rcFlags & ~0x6Fu;
    rf |= r & 0xFu;
    rf |= ((r >> 4) & 1u) << 5;
    rf |= ((r >> 5) & 1u) << 6;
    o.rc.rcFlags = rf;
  }
  o.rc.rcIntlCharSet = I16(138);
  o.debugger.dbgDisplay = I16(142);
  o.debugger.dbgConnection = I16(144);
  o.debugger.dbgBaud = I16(146);
  o.debugger.dbgPort = I16(148);
  o.debugger.dbgStartup = g_fixed[150];
  Text(o.debugger.dbgNode, 23, 151, 20);
  o.debugger.dbgDllMode = I16(171);
  o.debugger.dbgLoadSymbols = (g_fixed[173] & 1u) ? 0xFF : 0;
  o.vcsLinear = I16(175);
  o.vcsFlags = (o.vcsFlags & ~0x7Fu) | Bits(177, 0x7F);
  o.targetType = 255;

  // Each pair is an offset in g_texts and the offset in the set's texts. The loop skips two bytes
  // at the old offset, so {132, 0} reads from byte 134. The old text at 2394 goes to two places.
  static const std::pair<int, int> kTexts[] = {
      {2, varopt::kDefines},        {132, 0},      {262, 262},    {392, 392},    {458, 458},    {588, 720},
      {718, 850},                   {848, 980},    {1108, 1110},  {1238, 2136},  {1368, 2660},  {2394, 3686},
      {2394, 4712},                 {2524, 4974},  {2654, 5236},  {2720, 5302},  {2850, 5564},  {2980, 5694},
      {3110, 5824},                 {3240, 6850},  {3370, 6980},  {3500, 7110},
  };
  for (auto& t : kTexts) set.var.SetText(t.second, OldText(t.first + 2).c_str());
  set.var.Text(varopt::kRemoteDirectory)[0] = '\0';
  return true;
}

}  // namespace roster

int LoadProjectOptions(const char* path) {
  using namespace legacyopts;
  if (!path) return 0;
  // A current option file begins with the header the legacy form never had: its bytes would be
  // taken for legacy records and fill the sets with nonsense.
  if (roster::IsOptionFile(path)) return 0;
  FILE* f = pf_fopen(path, "rb");
  if (!f) return 0;
  // A file shorter than the buffers is accepted, and what it lacks must read as zero or empty
  // text, not as leftovers of an earlier load.
  std::memset(g_fixed, 0, sizeof g_fixed);
  std::memset(g_texts, 0, sizeof g_texts);
  std::fread(g_fixed, 1, sizeof g_fixed, f);
  std::fread(g_texts, 1, sizeof g_texts, f);
  std::fread(roster::DllList(), 1, 4096, f);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return 0;
  g_texts[sizeof g_texts - 1] = 0;
  g_mappedType = MapType(I16(179));
  roster::ResetVarOpt(roster::Options().current->var, true);
  // Each conversion fills the set just selected; set 0 is selected again at the end, so it is
  // current on return.
  roster::Select(0);
  roster::ConvertLegacyOptions(0);
  roster::Select(1);
  roster::ConvertLegacyOptions(1);
  ALTERPROJECTOPTIONS(g_mappedType, 0);
  roster::Select(0);
  return 1;
}

int INITPROJECTOPTIONS(void) {
  if (roster::ProjectOpen()) return 0;
  std::string path = roster::DefaultOptionPath();
  if (path.empty()) return 0;
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    FILE* f = pf_fopen(path.c_str(), "rb");
    // Stays -1 when the file cannot be opened or is not a current option file, which leads on to
    // the legacy file.
    int rc = -1;
    if (f) {
      if (roster::IsOptionFile(path.c_str())) rc = roster::ReadOptionSets(f);
      std::fclose(f);
    }
    if (rc == 0) return 1;
  }
  // Only the last letter changes: "QOVDEF.OPN" becomes "QOVDEF.OPT".
  std::string legacy = path.substr(0, path.size() - 1) + "T";
  if (LoadProjectOptions(legacy.c_str())) {
    DeleteFileA(legacy.c_str());
    roster::SaveOptionFile(path.c_str());
    return 1;
  }
  // No default file: both sets start from the defaults, the release set current.
  // A type outside 0..25 applies no presets: both sets are exactly the (adjusted) defaults.
  SETPROJECTOPTIONS(-1, 0);
  return 1;
}
