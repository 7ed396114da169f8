// The tools' switch texts composed from the current option set.
#include <windows.h>

#include <cstring>
#include <string>

#include "roster_options.h"

namespace roster {
// Set by the project window's preprocess command while it runs.
int g_preprocessListing = 0;
// Nonzero makes Compiler end its text with -EC, after the -EL that g_preprocessListing brings.
// Both are globals, so the switches come and go without a change to the option set.
int g_preprocessComments = 0;
}  // namespace roster

namespace switches {

// Collects one command line. Add puts a blank before each switch, so a text that isn't empty
// starts with a blank and can be appended straight after a program name.
struct Out {
  std::string text;
  // ComposeText changes this to '/' for the linker and the librarian. It must be set before the
  // first Add, since text already written keeps its old sign.
  char sw = '-';
  void Add(const std::string& s) {
    text += ' ';
    text += sw;
    text += s;
  }
};

// Bits count from 0, so On(0x82, 7) and On(0x82, 1) hold. The bit must lie in 0 to 31, because a
// wider shift of a 32-bit word is undefined.
bool On(uint32_t word, int bit) { return (word >> bit) & 1u; }

// A null text counts as empty. Only a blank brings the quotes: C:\My Dir becomes "C:\My Dir",
// while C:\Dir stays bare.
std::string Quoted(const char* t) {
  std::string s = t ? t : "";
  if (s.find(' ') != std::string::npos) return "\"" + s + "\"";
  return s;
}

// A field that starts with a blank counts as not set, just like an empty one. The pointer is read
// at once, so it must not be null.
bool Filled(const char* t) { return t[0] != '\0' && t[0] != ' '; }

// Cuts the template text into items: blanks and semicolons before an item are skipped; an item
// runs to the end, or through the first ')' when it holds '(', or through the '>' closing its
// first '<'; a blank or semicolon right after the item ends it.
void TemplateItems(const char* text, Out& out) {
  std::string s = text;
  // For "vector<int>;list<pair<a,b>> f(int)" the loop yields vector<int>, then list<pair<a,b>>
  // once the depth is back to 0, then f(int).
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ';')) ++i;
    // Separators at the end of the text leave nothing to cut; without this stop an empty -XI would
    // be added.
    if (i >= s.size()) break;
    std::size_t j = i;
    int depth = 0;
    bool sawAngle = false;
    for (; j < s.size(); ++j) {
      char c = s[j];
      if (c == '(' ) {
        std::size_t close = s.find(')', j);
        // With no ')' left, the item takes the rest of the text.
        j = close == std::string::npos ? s.size() : close + 1;
        break;
      }
      if (c == '<') {
        ++depth;
        sawAngle = true;
      } else if (c == '>' && depth > 0) {
        // The depth test makes a stray '>' an ordinary character instead of driving the count
        // below zero.
        if (--depth == 0 && sawAngle) {
          ++j;
          break;
        }
      } else if (depth == 0 && (c == ' ' || c == ';')) {
        break;
      }
    }
    // The quotes enclose the whole switch with its dash, which Add can't do because it puts the
    // sign first.
    out.text += " \"-XI" + s.substr(i, j - i) + "\"";
    // The character at i was no separator, so j lies at least one past it and the loop always
    // moves on.
    i = j;
  }
}

// Three exclusive cases: generation 3 gives only the defines, modes 0 to 4 give one fixed switch
// without defines, and mode 5 builds a -W switch letter by letter and gives the defines too. A DOS
// target gets nothing.
void Prolog(const tagALL_OPT& o, Out& out) {
  int t = o.targetType;
  if (ptype::IsDos(t)) return;
  const tagPROLOG_OPT& p = o.prolog;
  bool defines = false;
  if (p.prologGeneration == 3) {
    defines = true;
  } else if (p.prologMode >= 0 && p.prologMode <= 4) {
    static const char* const kModes[] = {"WA", "WD", "W1", "W2", "W3"};
    out.Add(kModes[p.prologMode]);
  } else if (p.prologMode == 5) {
    // 32-bit Windows programs and libraries get no -W switch in this mode, but they still reach
    // the defines below.
    if (!ptype::IsWin32Program(t) && !ptype::IsWin32Library(t)) {
      std::string w = "W";
      if (p.prologGeneration == 0) w += 'r';
      if (p.prologGeneration == 2) w += 'u';
      static const char kStyle[] = "sdav";
      if (p.prologStyle >= 0 && p.prologStyle <= 3) w += kStyle[p.prologStyle];
      // The pairs set the order of the letters, which isn't bit order: bit 3 (b) comes before bit
      // 2 (w). Generation 2, style 1 and flags 0x0F give -Wudfebw.
      static const std::pair<int, char> kBits[] = {{0, 'f'}, {1, 'e'}, {3, 'b'}, {2, 'w'}, {4, 'm'}, {5, 't'}, {6, 'x'}};
      for (auto& b : kBits)
        if (On(p.prologFlags, b.first)) w += b.second;
      out.Add(w);
    }
    defines = true;
  }
  if (defines) {
    if (On(p.prologFlags, 8)) out.text += " -D_WINDOWS";
    if (On(p.prologFlags, 7)) out.text += " -D_WINDLL";
  }
}

// Switches are appended in a fixed order: source, memory model, optimizer, prolog, code
// generation, output, debug, then the preprocess flags. Numeric options are range-checked before
// they index a table, so an unknown value adds no switch.
void Compiler(const tagOPTION_SET& set, Out& out) {
  const tagALL_OPT& o = set.opt;
  const tagALL_VAROPT& v = set.var;
  // Java shares the option fields but has its own few switches, so it returns before any C++
  // switch is added.
  if (ptype::IsJava(o.targetType)) {
    if (o.debug.debugInfo != 0) out.Add("g");
    if (o.output.warningMode == 0) out.Add("nowarn");
    if (!On(o.optimize.optimizeFlags, 13)) out.Add("O");
    if (o.output.verboseLevel == 2) out.Add("verbose");
    return;
  }
  uint32_t sf = o.source.sourceFlags;
  static const char* const kSrc[] = {"A", "cpp", "Jm", "u", "HO"};
  for (int b = 0; b < 5; ++b)
    if (On(sf, b)) out.Add(kSrc[b]);
  // The bit alone isn't enough: an empty header name would leave a bare -HI.
  if (On(sf, 5) && v.Text(varopt::kIncludeHeader)[0]) out.Add("HI" + Quoted(v.Text(varopt::kIncludeHeader)));
  if (On(sf, 6)) TemplateItems(v.Text(varopt::kTemplates), out);
  static const std::pair<int, const char*> kSrc2[] = {{7, "HX"}, {8, "Ae"}, {9, "Ar"}, {11, "Aa"}};
  for (auto& b : kSrc2)
    if (On(sf, b.first)) out.Add(b.second);
  if (o.source.prototypeMode == 0) out.Add("p");
  if (o.source.prototypeMode == 2) out.Add("r");
  // The switch number is one below the option: 1 gives -j0 and 3 gives -j2, while 0 gives no
  // switch.
  if (o.source.intlCharSet >= 1 && o.source.intlCharSet <= 3) out.Add("j" + std::to_string(o.source.intlCharSet - 1));
  if (o.source.charBehavior == 1) out.Add("J");
  if (o.source.charBehavior == 2) out.Add("Ju");
  if (o.model.memoryModel >= 0 && o.model.memoryModel <= 11) {
    // The model number indexes this string, and the modifiers follow in the order i, u, w from
    // bits 2, 1, 0. Model 4 with flags 5 gives -mliw.
    static const char kModel[] = "tsmclvzrxpfn";
    std::string m = "m";
    m += kModel[o.model.memoryModel];
    if (On(o.model.modelFlags, 2)) m += 'i';
    if (On(o.model.modelFlags, 1)) m += 'u';
    if (On(o.model.modelFlags, 0)) m += 'w';
    out.Add(m);
  }
  uint32_t of = o.optimize.optimizeFlags;
  // Inverted bit: -C is added when bit 11 is clear, whatever the optimizer settings are.
  if (!On(of, 11)) out.Add("C");
  // Bit 13 turns off the whole optimizer group, as it does for the Java -O. The single
  // optimizations count only in mode 1; modes 2 to 4 each add one summary switch instead.
  if (!On(of, 13)) {
    if (On(of, 12)) out.Add("o+w");
    if (o.optimize.optimizeMode == 1) {
      static const char* const kOpt[] = {"o+cnp", "o+cp", "o+da", "o+dc", "o+dv", "o+cse", "o+li", "o+liv", "o+loop", "o+reg", "o+vbe"};
      for (int b = 0; b <= 10; ++b)
        if (On(of, b)) out.Add(kOpt[b]);
    }
    if (o.optimize.optimizeMode == 2) out.Add("o+all");
    if (o.optimize.optimizeMode == 3) out.Add("o+space");
    if (o.optimize.optimizeMode == 4) out.Add("o+time");
  }
  Prolog(o, out);
  uint32_t cf = o.codeGen.codeFlags;
  static const char* const kCg1[] = {"ff", "f", "NV", "P"};
  for (int b = 0; b < 4; ++b)
    if (On(cf, b)) out.Add(kCg1[b]);
  // -Pz gives way to the plain -P, which bit 3 has already added above.
  if (On(cf, 13) && !On(cf, 3)) out.Add("Pz");
  static const char* const kCg2[] = {"S", "s", "NS", "Ns", "R"};
  for (int b = 4; b <= 8; ++b)
    if (On(cf, b)) out.Add(kCg2[b - 4]);
  if (On(cf, 11)) out.Add("GT" + std::to_string(o.codeGen.dataThreshold));
  uint32_t lr = o.codeGen.libraryRefs;
  if (On(lr, 0)) out.Add("NL");
  // The segment name _TEXT, in upper or lower case, needs no switch.
  if (On(cf, 9) && lstrcmpiA(v.Text(varopt::kCodeSegment), "_TEXT") != 0) out.Add(std::string("NT") + v.Text(varopt::kCodeSegment));
  // Bit 0 gives a bare -NL and bit 1 an -NL with the library name behind it; the two bits are
  // independent.
  if (On(lr, 1) && v.Text(varopt::kEmbedLibrary)[0]) out.Add(std::string("NL") + v.Text(varopt::kEmbedLibrary));
  if (On(lr, 2)) out.Add("ND");
  // The table skips 1, so the index isn't the digit: targetCpu 1 gives -2 and 4 gives -5.
  static const char* const kCpu[] = {"0", "2", "3", "4", "5"};
  if (o.codeGen.targetCpu >= 0 && o.codeGen.targetCpu <= 4) out.Add(kCpu[o.codeGen.targetCpu]);
  static const char* const kAlign[] = {"a1", "a2", "a4", "a8"};
  if (o.codeGen.structAlign >= 0 && o.codeGen.structAlign <= 3) out.Add(kAlign[o.codeGen.structAlign]);
  if (On(cf, 12)) out.Add("Nc");
  out.Add("c");
  uint32_t ou = o.output.outputFlags;
  // Source bit 7, which adds -HX above, shuts out this whole group. -HO- is added only where
  // source bit 4 hasn't already added -HO.
  if (On(ou, 0) && !On(sf, 7)) {
    out.Add("H");
    if (std::strcmp(v.Text(varopt::kPchDirectory), ".") != 0) out.Add("HD" + Quoted(v.Text(varopt::kPchDirectory)));
    if (!On(sf, 4)) out.Add("HO-");
  }
  static const std::pair<int, const char*> kOut[] = {{2, "O"}, {3, "cod"}, {5, "e"}, {6, "x"}, {7, "wx"}, {4, "l"}};
  for (auto& b : kOut)
    if (On(ou, b.first)) out.Add(b.second);
  if (o.output.verboseLevel >= 1 && o.output.verboseLevel <= 3) out.Add("v" + std::to_string(o.output.verboseLevel));
  if (o.output.warningMode == 0) out.Add("w");
  if (o.output.warningMode == 2) {
    out.Add("w-");
    // -w- comes first, then one switch for each clear mask bit, numbered one higher than the bit.
    // A mask with only bits 0 and 4 clear gives -w- -w1 -w5.
    for (int i = 0; i <= 17; ++i)
      if (!On(o.warningMask, i)) out.Add("w" + std::to_string(i + 1));
  }
  // Index 0 only fills the place of "no debug information"; the range test starts at 1, so the
  // empty text is never added.
  static const char* const kDbg[] = {"", "gl", "g", "gf", "gh"};
  if (o.debug.debugInfo >= 1 && o.debug.debugInfo <= 4) out.Add(kDbg[o.debug.debugInfo]);
  static const std::pair<int, const char*> kDf[] = {{1, "gt"}, {2, "gp"}, {0, "gg"}};
  for (auto& b : kDf)
    if (On(o.debug.debugFlags, b.first)) out.Add(b.second);
  static const char* const kBrowse[] = {"", "b", "br", "bx"};
  if (o.browseInfo >= 1 && o.browseInfo <= 3) out.Add(kBrowse[o.browseInfo]);
  if (roster::g_preprocessListing) out.Add("EL");
  if (roster::g_preprocessComments) out.Add("EC");
}

// Character set 2 picks the wide names, and only types 2 and 4 have them. A type not listed gives
// an empty text, never null, so Linker can append the result directly.
const char* DefaultEntry(int t, int charSet) {
  bool wide = charSet == 2;
  switch (t) {
    case 2: return wide ? "wWinMainCRTStartup" : "WinMainCRTStartup";
    case 4: return wide ? "wmainCRTStartup" : "mainCRTStartup";
    case 3: case 17: case 21: return "_DllMainCRTStartup";
    case 16: case 20: return "WinMainCRTStartup";
    case 19: case 23: return "mainCRTStartup";
    default: return "";
  }
}

// Expects out.sw to be '/' already. Many switches are shortened names, and several depend on the
// target type as well as on their bit.
void Linker(const tagALL_OPT& o, Out& out) {
  uint32_t lf = o.link.linkFlags, l2 = o.link.linkFlags2;
  int t = o.targetType;
  bool w32 = ptype::IsWin32Program(t);
  if (On(lf, 0)) out.Add("CO");
  if (On(lf, 1)) out.Add("L");
  if (On(lf, 3)) {
    std::string m = "M";
    // A clear bit 18 adds the address part. Bits 3 and 17 alone give "/M:ADDRESS :GROUP", one
    // switch with a blank inside, hence the single Add.
    if (!On(lf, 18)) m += ":ADDRESS";
    if (On(lf, 17)) m += " :GROUP";
    out.Add(m);
  }
  static const char* const k456[] = {"X", "NOD", "NOI"};
  for (int b = 4; b <= 6; ++b)
    if (On(lf, b)) out.Add(k456[b - 4]);
  // The size is optional: a field that isn't filled gives the bare switch, while "64" gives
  // /PACKD:64.
  if (On(lf, 9)) out.Add(std::string("PACKD") + (Filled(o.link.packDataSize) ? std::string(":") + o.link.packDataSize : ""));
  if (On(lf, 8)) out.Add(std::string("PAC") + (Filled(o.link.packCodeSize) ? std::string(":") + o.link.packCodeSize : ""));
  static const std::pair<int, const char*> k6[] = {{7, "F"}, {10, "DO"}, {11, "NON"}, {15, "FIXE"}};
  for (auto& b : k6)
    if (On(lf, b.first)) out.Add(b.second);
  static const char* const k7[] = {"BYO", "DE", "DET", "E", "LO"};
  for (int b = 0; b <= 4; ++b)
    if (On(l2, b)) out.Add(k7[b]);
  // The one switch here that is written for both states of its bit.
  out.Add(On(l2, 5) ? "PACKF" : "NOPACKF");
  if (On(l2, 6)) out.Add("PAG:" + std::to_string(o.link.implibPageSize));
  if (On(l2, 7) && !w32) out.Add("REO");
  static const char* const k11[] = {"U", "WARND", "W"};
  for (int b = 8; b <= 10; ++b)
    if (On(l2, b)) out.Add(k11[b - 8]);
  if (On(l2, 11) && !w32) out.Add("WI");
  if (On(l2, 12)) out.Add("XN");
  if (On(l2, 13)) out.Add("XU");
  // These are the same nine types for which DefaultEntry has a name.
  if (t == 2 || t == 3 || t == 4 || t == 16 || t == 17 || t == 19 || t == 20 || t == 21 || t == 23) out.Add("NT");
  if (t == 7) out.Add("T");
  static const char* const k16[] = {"FI", "IMPD", "NONA"};
  for (int b = 15; b <= 17; ++b)
    if (On(l2, b)) out.Add(k16[b - 15]);
  // An entry point given in the options wins over the default for the type.
  if (w32) out.Add(std::string("ENTRY:") + (o.link.entryPoint[0] ? o.link.entryPoint : DefaultEntry(t, o.charSet)));
  // What follows is never added for a DOS target: version, base address, alignment and import
  // library.
  if (ptype::IsDos(t)) return;
  if (w32 && Filled(o.link.exeVersion)) out.Add(std::string("VERS:") + o.link.exeVersion);
  if (w32 && Filled(o.link.baseAddress)) out.Add(std::string("BAS:") + o.link.baseAddress);
  if (Filled(o.link.segmentAlign)) out.Add(std::string("A:") + o.link.segmentAlign);
  if (ptype::IsDll(t) && On(lf, 16)) out.Add("IMPL:$(TARGETDIR)\\$$QOV$$.LIB");
}

void Make(const tagOPTION_SET& set, Out& out) {
  const tagALL_OPT& o = set.opt;
  const tagMAKE_OPT& m = o.make;
  if (m.makeMode == 0) out.Add("IDE");
  if (m.makeMode == 1) {
    out.Add("DOS");
    // The command always gets its quotes, inside the switch and after the R, unlike the remote
    // directory below, which is quoted only when it holds a blank.
    out.Add(std::string("R\"") + set.var.Text(varopt::kMakeCommand) + "\"");
    out.Add(std::string("D") + set.var.Text(varopt::kMakeDirectory));
  }
  static const char* const kYield[] = {"NOYIELD", "ACTIVEYIELD", "FILEYIELD", "LINEYIELD"};
  static const char* const kReport[] = {"NOREPORT", "ACTIVEREPORT", "FILEREPORT", "LINEREPORT"};
  if (m.yieldMode >= 0 && m.yieldMode <= 3) out.Add(kYield[m.yieldMode]);
  if (m.reportMode >= 0 && m.reportMode <= 3) out.Add(kReport[m.reportMode]);
  if (On(m.makeFlags, 0)) out.Add("TRACK");
  if (On(m.makeFlags, 1)) {
    out.Add("DISTRIBUTED");
    out.Add("W" + Quoted(set.var.Text(varopt::kRemoteDirectory)));
  }
  static const char* const k234[] = {"i", "k", "USEREMOTE"};
  for (int b = 2; b <= 4; ++b)
    if (On(m.makeFlags, b)) out.Add(k234[b - 2]);
  // The build password is never put on a command line: the build client reads it from the
  // user's own store.
}

// Bits 0 and 2 are inverted: flags of 0 still give -w- and -u.
void Resource(const tagOPTION_SET& set, Out& out) {
  const tagRC_OPT& r = set.opt.rc;
  if (r.rcIntlCharSet >= 1 && r.rcIntlCharSet <= 3) out.Add("j" + std::to_string(r.rcIntlCharSet - 1));
  if (!On(r.rcFlags, 0)) out.Add("w-");
  if (On(r.rcFlags, 1)) out.Add("x");
  if (!On(r.rcFlags, 2)) out.Add("u");
  if (On(r.rcFlags, 3)) out.Add("v");
  if (On(r.rcFlags, 6)) out.Add("n" + Quoted(set.var.Text(varopt::kRcListing)));
  if (On(r.rcTarget, 0)) out.Add("32");
  if (r.rcCodePage != 0) out.Add("c" + std::to_string(r.rcCodePage));
  if (r.rcLanguage != 0x409) {
    char hex[16];
    // At most eight hex digits and the terminator are written, which fits the buffer. 0x40c gives
    // -l40c.
    wsprintfA(hex, "%x", static_cast<int>(static_cast<int16_t>(r.rcLanguage)));
    out.Add(std::string("l") + hex);
  }
}

void Debugger(const tagALL_OPT& o, Out& out) {
  const tagDEBUGGER_OPT& d = o.debugger;
  if (d.dbgDisplay == 1) out.Add("TEXT");
  if (d.dbgDisplay == 2) out.Add("DUAL");
  if (d.dbgConnection == 1) {
    out.Add("SERIAL");
    // Indexed by dbgBaud, with a null at 3 that must be tested before it is appended. Index 6
    // gives SPEED:19200.
    static const char* const kBaud[] = {"300", "600", "1200", nullptr, "4800", "9600", "19200", "38400", "57600", "115200"};
    std::string sp = "SPEED:";
    if (d.dbgBaud >= 0 && d.dbgBaud <= 9 && kBaud[d.dbgBaud]) sp += kBaud[d.dbgBaud];
    out.Add(sp);
    std::string com = "COM:";
    if (d.dbgPort == 0) com += "1";
    if (d.dbgPort == 1) com += "2";
    out.Add(com);
  }
  if (d.dbgConnection == 2) {
    out.Add("NET");
    // The node name may fill its array without a terminator, so its length is bounded by the array
    // size.
    out.Add(std::string("NODE") + std::string(d.dbgNode, strnlen(d.dbgNode, sizeof d.dbgNode)));
  }
  if (d.dbgStartup) out.Add("STARTUP");
  if (d.dbgDllMode == 1) out.Add("ALLDLL");
  if (d.dbgDllMode == 2) {
    const unsigned char* list = roster::DllList();
    // The list holds up to 31 records of 130 bytes: two leading bytes, then a name of at most 128.
    // The first record with a zero among its first three bytes ends the list, so an empty name
    // ends it too.
    for (int i = 0; i < 31; ++i) {
      const unsigned char* e = list + 130 * i;
      if (!(e[0] && e[1] && e[2])) break;
      out.Add("DLL:" + std::string(reinterpret_cast<const char*>(e + 2), strnlen(reinterpret_cast<const char*>(e + 2), 128)));
    }
  }
  if (d.dbgLoadSymbols) out.Add("LOADSYMBOLS");
}

void Vcs(const tagALL_OPT& o, Out& out) {
  if (o.vcsLinear == 1) out.Add("LINEAR");
  static const char* const kV[] = {"YES", "GETRO", "GETLOCK", "GETTOUCH", "PUTBRANCH", "MERGELOCK", "MERGEPLOCK"};
  for (int b = 0; b <= 6; ++b)
    if (On(o.vcsFlags, b)) out.Add(kV[b]);
}

// -C is always given, and a page size of 16 is left out. With flags of 0 and that size the text is
// " /C /NOI".
void Librarian(const tagALL_OPT& o, Out& out) {
  out.Add("C");
  if (!On(o.lib.libFlags, 1)) out.Add("NOI");
  if (On(o.lib.libFlags, 2)) out.Add("N");
  if (o.lib.libPageSize != 16) out.Add("P:" + std::to_string(o.lib.libPageSize));
}

}  // namespace switches

namespace roster {
// Reads the current option set, so one must be selected before the call. A kind without a case
// gives an empty text.
std::string ComposeText(int kind) {
  const tagOPTION_SET& set = *Options().current;
  switches::Out out;
  switch (kind) {
    case 1: switches::Compiler(set, out); break;
    case 2: out.sw = '/'; switches::Linker(set.opt, out); break;
    case 3: switches::Make(set, out); break;
    case 4: switches::Resource(set, out); break;
    // Tests bit 1 of the output flags, which Compiler doesn't turn into a switch.
    case 5: if ((set.opt.output.outputFlags >> 1) & 1u) out.Add("H"); break;
    case 6: switches::Debugger(set.opt, out); break;
    case 8: switches::Vcs(set.opt, out); break;
    case 10: out.sw = '/'; switches::Librarian(set.opt, out); break;
    default: break;
  }
  return out.text;
}
}  // namespace roster

void ComposeCommandLine(int kind, char* buffer) {
  if (!buffer) return;
  std::string text = roster::ComposeText(kind);
  // Callers pass 8192 bytes; the longest composition of the members' sizes stays below that.
  roster::CopyField(buffer, 8192, text.c_str());
}
