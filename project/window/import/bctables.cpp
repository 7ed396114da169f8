// The Borland switch tables and the reading of their option texts (see bctables.h for the option
// fields that stand for switches the option record does not name).
#include "bctables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace bclink {

namespace {

using mslink::kExact;
using mslink::kExactAnyCase;
using mslink::kPrefix;
using mslink::kPrefixAnyCase;
using mslink::Row;
using mslink::Scan;

// Names are held without ".lib" because LibraryWord strips that extension before asking, while the
// startup objects keep ".OBJ" since no other extension is stripped. A new library entry must
// follow the same form or it will not match. Letter case does not matter, as IsOwnLibrary compares
// without it.
const char* const kOwnLibraries[] = {
    "BIDSC", "BIDSDBC", "BIDSDBH", "BIDSDBL", "BIDSDBM", "BIDSDBS", "BIDSDF", "BIDSDFI", "BIDSDI", "BIDSF", "BIDSFI",
    "BIDSH", "BIDSI", "BIDSL", "BIDSM", "BIDSS", "BIVBX", "BIVBX32", "BWCC", "BWCC32", "C0C.OBJ", "C0D32.OBJ",
    "C0DC.OBJ", "C0DL.OBJ", "C0DM.OBJ", "C0DS.OBJ", "C0FC.OBJ", "C0FH.OBJ", "C0FL.OBJ", "C0FM.OBJ", "C0FS.OBJ",
    "C0FT.OBJ", "C0H.OBJ", "C0L.OBJ", "C0M.OBJ", "C0S.OBJ", "C0T.OBJ", "C0W32.OBJ", "C0WC.OBJ", "C0WL.OBJ",
    "C0WM.OBJ", "C0WS.OBJ", "C0X32.OBJ", "CC", "CH", "CL", "CM", "CRTLDLL", "CS", "CT", "CTL3D32", "CTL3DV2", "CW32",
    "CW32I", "CW32MT", "CW32MTI", "CWC", "CWL", "CWM", "CWS", "EMU", "FP87", "GLAUX", "GRAPHICS", "IMPORT",
    "IMPORT32", "MATHC", "MATHH", "MATHL", "MATHM", "MATHS", "MATHWC", "MATHWL", "MATHWM", "MATHWS", "NOEHC",
    "NOEHH", "NOEHL", "NOEHM", "NOEHS", "NOEHWC", "NOEHWL", "NOEHWM", "NOEHWS", "OBSOLETE", "OCFWF", "OCFWFI",
    "OCFWI", "OCFWIU", "OCFWL", "OCFWLU", "OCFWM", "OLE2W16", "OLE2W32", "OVERLAY", "OWLDWF", "OWLDWFI", "OWLDWI",
    "OWLDWL", "OWLDWM", "OWLDWS", "OWLWF", "OWLWFI", "OWLWI", "OWLWIU", "OWLWL", "OWLWLU", "OWLWM", "OWLWS",
    "W32SUT16", "W32SUT32", "BOLEUI", "BOLEUI32",
};

// The names OneWarning accepts; a switch naming something else is reported as ignored. Being
// listed is not enough to have an effect, because WarningBit must also know a bit for the name:
// "rpt" is listed but has none, so it is reported as well.
const char* const kWarningNames[] = {
    "rpt", "cpt", "rng", "cln", "sig", "ucp", "voi", "ret", "sus", "stu", "dup", "big", "bbf", "ext", "dpu",
    "zdi", "bei", "pin", "nak", "obi", "ofp", "pre", "nci", "eas", "hid", "ncf", "ibc", "dsz", "nst", "hch",
    "mpc", "mpd", "ntd", "ncf", "inl", "lin", "lvc", "pia", "def", "nod", "pro", "rvl", "amb", "ccc", "aus",
    "par", "use", "stv", "rch", "eff", "asm", "ill", "ias", "amp", "obs", "pch", "msg",
};

// The warning bit a name switches, or -1 for the names that switch nothing.
int WarningBit(const char* name) {
  // Several names share one bit, so switching one switches its whole group: "nod", "pro" and "aus"
  // all act on bit 5. The names need a blank on both sides, including the first and last of each
  // string, for the search below to find them.
  static const struct { int bit; const char* names; } kBits[] = {
      {3, " obi "}, {8, " ofp pre nci eas hid ncf ibc dsz "}, {10, " nst hch mpc mpd ntd inl lin "},
      {1, " lvc pia "}, {11, " def "}, {5, " nod pro rvl amb ccc aus "}, {16, " par use stv rch eff asm ill "},
  };
  // The blanks around the key make strstr match whole names only. "def" becomes " def " and is
  // found under bit 11, while a fragment such as "de" becomes " de " and is found nowhere.
  std::string key = std::string(" ") + name + " ";
  for (const auto& b : kBits)
    if (std::strstr(b.names, key.c_str())) return b.bit;
  return -1;
}

// The downcast is unchecked. It holds because Read builds its Scan from a Host, so these handlers
// must not be run with a Scan made around another kind of host.
Host& H(Scan& s) { return static_cast<Host&>(*s.host); }
// The set a row writes: the per-file snapshot in file-level mode, else the current set.
tagALL_OPT& Opt(Scan& s) { return s.host->opt ? *s.host->opt : roster::Options().current->opt; }
// The option record and the variable texts are chosen separately, each by its own pointer in the
// host. A caller that wants a handler to leave the current set alone has to supply both.
tagALL_VAROPT& Var(Scan& s) { return s.host->var ? *s.host->var : roster::Options().current->var; }
// Direct rows write the current set in every mode.
tagALL_OPT& Direct() { return roster::Options().current->opt; }
// Goes around the snapshot, so a handler using this or Direct changes the current set even while
// Opt and Var point elsewhere. Handlers that must not do so in file-level mode test fileLevel
// first and return 4.
tagALL_VAROPT& DirectVar() { return roster::Options().current->var; }
// The bit number must lie between 0 and 31, the width of the word. The other bits are left as they
// were.
void SetBit(uint32_t& w, int b, bool on) { w = on ? (w | (1u << b)) : (w & ~(1u << b)); }
// Only reports the message. The handler must still return 1 itself, after which Read adds its own
// "ignored" message naming the switch.
void ValueError(Scan& s, const char* text) { s.host->Report(2, text); }

constexpr int kNoOpt = 13, kInline = 11;  // optimisation flags, second byte bits 5 and 3
// Bit numbers within sourceFlags, not masks, so they have to go through SetBit or a shift.
constexpr int kAnsi = 0, kCppAll = 1, kNoPch = 7, kExceptions = 8, kRtti = 9, kIncludeGiven = 10;
constexpr int kNearStack = 3;

// Handler results are read by the switch at the end of Read: 0 and 2 pass without a message, 1
// reports the word as ignored, 4 reports a refused file-level option, and a value without a case,
// such as the 5 from LibraryWord, stops the reading. Applied serves switches that need no change
// to the options.
int Applied(Scan&, const std::string&) { return 0; }
int Silent(Scan&, const std::string&) { return 2; }

// Compiler rows.
int Cpu0(Scan& s, const std::string&) { Opt(s).codeGen.targetCpu = 0; return 0; }
int Cpu1(Scan& s, const std::string&) { Opt(s).codeGen.targetCpu = 1; return 0; }
int Cpu2(Scan& s, const std::string&) { Opt(s).codeGen.targetCpu = 2; return 0; }
int AnsiOn(Scan& s, const std::string&) { SetBit(Opt(s).source.sourceFlags, kAnsi, true); return 0; }
// A result of 1 does not mean that nothing was written: the bit is cleared here and the switch is
// still reported. RegD, Mh and UsePchNamed work the same way.
int AnsiOff(Scan& s, const std::string&) { SetBit(Opt(s).source.sourceFlags, kAnsi, false); return 1; }
int CppOn(Scan& s, const std::string&) { SetBit(Opt(s).source.sourceFlags, kCppAll, true); return 0; }
int CppOff(Scan& s, const std::string&) { SetBit(Opt(s).source.sourceFlags, kCppAll, false); return 0; }
int Rtti(Scan& s, const std::string&) { SetBit(Opt(s).source.sourceFlags, kRtti, true); return 0; }
int Exceptions(Scan& s, const std::string&) { SetBit(Opt(s).source.sourceFlags, kExceptions, true); return 0; }
int Unsigned(Scan& s, const std::string&) { Opt(s).source.charBehavior = 1; return 0; }
int Signed(Scan& s, const std::string&) { Opt(s).source.charBehavior = 0; return 0; }

// A ';'-separated define list into a variable text of at most limit characters.
int DefineList(tagALL_VAROPT& var, int field, std::size_t limit, const std::string& v) {
  std::string now = var.Text(field);
  std::size_t start = 0;
  // The bound includes v.size() so that a trailing ';' yields one last empty entry, which is
  // skipped, and the loop then leaves through the npos test.
  while (start <= v.size()) {
    std::size_t semi = v.find(';', start);
    std::string entry = v.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    bool listed = false;
    // Compares whole entries, value included. "A=1" against a stored "A=1" is a duplicate, but
    // "A=2" is not and goes on to replace the earlier define of that name.
    for (std::size_t at = 0; !entry.empty() && at <= now.size();) {
      std::size_t end = now.find(';', at);
      std::string item = now.substr(at, end == std::string::npos ? std::string::npos : end - at);
      while (!item.empty() && item.front() == ' ') item.erase(0, 1);
      while (!item.empty() && item.back() == ' ') item.pop_back();
      if (item == entry) { listed = true; break; }
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (!entry.empty() && !listed) {
      // The removal helper edits a C string in place, so it gets a writable copy with a
      // terminator. It is given only the name before '=', or the whole entry when there is no '='.
      // Reading back through c_str() then takes the text up to the first null and drops whatever
      // lies behind it.
      std::string buf = now;
      buf.push_back('\0');
      RemoveGivenDefineStr(buf.data(), entry.substr(0, entry.find('=')).c_str());
      now = buf.c_str();
      now += (now.empty() ? "" : "; ") + entry;
      // The length is tested after each append, with the "; " separators counted in.
      if (now.size() > limit) return 1;
    }
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return var.SetText(field, now.c_str()) ? 0 : 1;
}
// A closing quote is removed only if there was an opening one: "\"A=1\"" becomes "A=1", while a
// text that merely ends in a quote keeps it.
std::string Unquoted(std::string v) {
  if (!v.empty() && v.front() == '"') {
    v.erase(0, 1);
    if (!v.empty() && v.back() == '"') v.pop_back();
  }
  return v;
}
int Define(Scan& s, const std::string& rest) {
  if (rest.empty()) return 1;
  return DefineList(Var(s), varopt::kDefines, 255, Unquoted(rest));
}

// A path list: split at ';', blank and tab; relative entries made directories relative to the
// project; entries already listed skipped.
int PathList(Scan& s, int field, const std::string& value) {
  // Unlike DefineList, this keeps partial work: on a bad or overlong entry the loop stops with
  // result 1, but the entries accepted before it are still stored by the SetText at the end.
  // Entries after the bad one are not looked at.
  Host& h = H(s);
  tagALL_VAROPT& var = Var(s);
  std::string list = var.Text(field);
  int result = 0;
  std::size_t start = 0;
  while (start < value.size()) {
    std::size_t e = value.find_first_of("; \t", start);
    std::string entry = value.substr(start, e == std::string::npos ? std::string::npos : e - start);
    if (!entry.empty()) {
      // A leading backslash or a colon in second place counts as absolute, and such an entry is
      // stored as written. Everything else goes through DirectoryForm, which needs both the
      // makefile and the project directory.
      bool absolute = entry[0] == '\\' || (entry.size() > 1 && entry[1] == ':');
      std::string dir = entry;
      // Two different failures share this branch: an absolute entry of 263 or more characters, or
      // a relative one that DirectoryForm refuses. Neither reports a text of its own; the result 1
      // makes Read name the switch.
      if (absolute ? entry.size() >= 263 : !rimp::DirectoryForm(dir, entry.c_str(), h.makefileDir.c_str(), h.projectDir.c_str())) {
        result = 1;
        break;
      }
      // An empty relative form is written as ".", since an empty item would vanish in a
      // ';'-separated list.
      if (dir.empty()) dir = ".";
      if (rimp::FindInList(dir.c_str(), list.c_str()) < 0) {
        std::string next = list + (list.empty() ? "" : ";") + dir;
        // The joined list may hold at most 1023 characters. It is tested before being taken over,
        // so list never holds an overlong text.
        if (next.size() >= 1024) { ValueError(s, "Input string too long"); result = 1; break; }
        list = next;
      }
    }
    if (e == std::string::npos) break;
    start = e + 1;
  }
  var.SetText(field, list.c_str());
  return result;
}
// The flag is set only when every entry was accepted. After a failure the directories stored so
// far remain, but the flag keeps its earlier value.
int Include(Scan& s, const std::string& rest) {
  int r = PathList(s, varopt::kIncludeDirs, rest);
  if (r == 0) SetBit(Opt(s).source.sourceFlags, kIncludeGiven, true);
  return r;
}
int LibPath(Scan& s, const std::string& rest) { return PathList(s, varopt::kLibraryDirs, rest); }

// Handlers run in the order of the switches, so the last one decides optimizeMode, while flag bits
// from earlier ones stay unless cleared by name. "-Ot -Og" ends in mode 1 with bits 5 and 8 set
// and the kInline bit from Ot still on.
void Level(Scan& s, int level, bool clearNoOpt) {
  Opt(s).optimize.optimizeMode = level;
  if (clearNoOpt) SetBit(Opt(s).optimize.optimizeFlags, kNoOpt, false);
}
// The one level that sets kNoOpt. The other levels clear it, so a later "-Os" or "-Og" takes back
// this part of an earlier "-Od".
int Od(Scan& s, const std::string&) { Level(s, 0, false); SetBit(Opt(s).optimize.optimizeFlags, kNoOpt, true); return 0; }
int Os(Scan& s, const std::string&) { Level(s, 3, true); return 0; }
int Ot(Scan& s, const std::string&) { Level(s, 4, true); SetBit(Opt(s).optimize.optimizeFlags, kInline, true); return 0; }
// Sets in one step the bits that Op and Oe set between them, plus bit 0.
int Z(Scan& s, const std::string&) {
  Level(s, 1, true);
  for (int b : {0, 1, 8, 9}) SetBit(Opt(s).optimize.optimizeFlags, b, true);
  return 0;
}
// Serves the switches that name single optimisations. They add up: "-Og -Ol" leaves mode 1 with
// bits 5, 6, 7 and 8 set, whichever of the two comes first.
int OptBits(Scan& s, std::initializer_list<int> bits) {
  Level(s, 1, true);
  SetBit(Opt(s).optimize.optimizeFlags, 8, true);
  for (int b : bits) SetBit(Opt(s).optimize.optimizeFlags, b, true);
  return 0;
}
int Og(Scan& s, const std::string&) { return OptBits(s, {5}); }
int Ol(Scan& s, const std::string&) { return OptBits(s, {6, 7}); }
int Ob(Scan& s, const std::string&) { return OptBits(s, {2, 3, 4}); }
int Oe(Scan& s, const std::string&) { return OptBits(s, {9}); }
int Om(Scan& s, const std::string&) { return OptBits(s, {6}); }
int Op(Scan& s, const std::string&) { return OptBits(s, {1}); }
int Ov(Scan& s, const std::string&) { return OptBits(s, {7}); }
// Leaves optimizeMode alone, unlike the "O" switches, but clears kNoOpt so that the register bits
// do not stand next to a setting that turns optimisation off.
int Reg(Scan& s, const std::string&) {
  SetBit(Opt(s).optimize.optimizeFlags, 8, true);
  SetBit(Opt(s).optimize.optimizeFlags, 9, true);
  SetBit(Opt(s).optimize.optimizeFlags, kNoOpt, false);
  return 0;
}
int RegD(Scan& s, const std::string&) {
  SetBit(Opt(s).optimize.optimizeFlags, 9, true);
  SetBit(Opt(s).optimize.optimizeFlags, kNoOpt, false);
  return 1;
}
int RegOff(Scan& s, const std::string&) { SetBit(Opt(s).optimize.optimizeFlags, 9, false); return 0; }
int InlineOn(Scan& s, const std::string&) {
  SetBit(Opt(s).optimize.optimizeFlags, kInline, true);
  SetBit(Opt(s).optimize.optimizeFlags, kNoOpt, false);
  return 0;
}
int InlineOff(Scan& s, const std::string&) { SetBit(Opt(s).optimize.optimizeFlags, kInline, false); return 0; }
// Writes to two places: the define, link and debug settings go to the current set in every mode,
// while the two optimisation bits follow Opt and may land in a snapshot. Move none of these lines
// between Direct and Opt without checking the file-level case.
int DebugOn(Scan& s, const std::string&) {
  tagALL_OPT& d = Direct();
  ADDGIVENDEFINE(&DirectVar(), "_DEBUG=1");
  SetBit(d.link.linkFlags, 0, true);
  d.debug.debugInfo = 2;
  SetBit(d.debug.debugFlags, 0, false);
  SetBit(d.debug.debugFlags, 1, false);
  SetBit(Opt(s).optimize.optimizeFlags, kInline, false);
  SetBit(Opt(s).optimize.optimizeFlags, kNoOpt, true);
  return 0;
}
// Does not restore what was there before "-v" but writes fixed values: inlining on, kNoOpt off,
// debugInfo 0. An earlier "-Od" or "-vi-" therefore loses its flag bit here, though optimizeMode
// stays.
int DebugOff(Scan& s, const std::string&) {
  tagALL_OPT& d = Direct();
  REMOVEGIVENDEFINE(&DirectVar(), "_DEBUG");
  SetBit(d.link.linkFlags, 0, false);
  d.debug.debugInfo = 0;
  SetBit(d.debug.debugFlags, 0, false);
  SetBit(d.debug.debugFlags, 1, false);
  SetBit(Opt(s).optimize.optimizeFlags, kInline, true);
  SetBit(Opt(s).optimize.optimizeFlags, kNoOpt, false);
  return 0;
}
// Shares debugInfo with DebugOn, which stores 2. When both write the same set the later switch
// wins, so "-v -y" ends at 1 and "-y -v" at 2.
int LineNumbers(Scan& s, const std::string&) { Opt(s).debug.debugInfo = 1; return 0; }
// The stored value is an index, one less than the digit in the switch: "a1" gives 0 and "a4" gives
// 3.
int A1(Scan& s, const std::string&) { Opt(s).codeGen.structAlign = 0; return 0; }
int A2(Scan& s, const std::string&) { Opt(s).codeGen.structAlign = 1; return 0; }
int A3(Scan& s, const std::string&) { Opt(s).codeGen.structAlign = 2; return 0; }
int A4(Scan& s, const std::string&) { Opt(s).codeGen.structAlign = 3; return 0; }
// Returns 0 so that a handler can set its bit and give its result in one expression.
int CodeBit(Scan& s, int b, bool on) { SetBit(Opt(s).codeGen.codeFlags, b, on); return 0; }
int Ff87(Scan& s, const std::string&) { return CodeBit(s, 0, true); }
int F87(Scan& s, const std::string&) { return CodeBit(s, 1, true); }
// Bits 0 and 1 are set independently by Ff87 and F87, so turning the choice off means clearing
// both.
int FNone(Scan& s, const std::string&) { CodeBit(s, 0, false); return CodeBit(s, 1, false); }
int Vf(Scan& s, const std::string&) { return CodeBit(s, 2, true); }
int PascalOn(Scan& s, const std::string&) { return CodeBit(s, 3, true); }
int PascalOff(Scan& s, const std::string&) { return CodeBit(s, 3, false); }
int NoFrame(Scan& s, const std::string&) { return CodeBit(s, 4, false); }
int Probes(Scan& s, const std::string&) { return CodeBit(s, 5, true); }
int Dc(Scan& s, const std::string&) { return CodeBit(s, 7, true); }
int Threshold(Scan& s, const std::string&) { return CodeBit(s, 11, true); }
// The switch turns the threshold bit on even if its number is unusable. An empty text, trailing
// characters, a negative number or one above 32767 all give 32767: "Ff=100" stores 100 and
// "Ff=40000" stores 32767. The range test comes before the cast, so the 16-bit field cannot wrap.
int ThresholdValue(Scan& s, const std::string& rest) {
  CodeBit(s, 11, true);
  char* end = nullptr;
  long n = std::strtol(rest.c_str(), &end, 10);
  Opt(s).codeGen.dataThreshold = static_cast<uint16_t>(rest.empty() || *end || n < 0 || n > 32767 ? 32767 : n);
  return 0;
}
// Sets the same bit as Listing, but in the current set even when a snapshot is in use.
int ListingDirect(Scan&, const std::string&) { SetBit(Direct().output.outputFlags, 3, true); return 0; }
int Listing(Scan& s, const std::string&) { SetBit(Opt(s).output.outputFlags, 3, true); return 0; }
int WarnAll(Scan& s, const std::string&) { Opt(s).output.warningMode = 1; return 0; }
int WarnNone(Scan& s, const std::string&) { Opt(s).output.warningMode = 0; return 0; }
// The name must be three characters in the exact lower-case spelling of the list. "-w-aus" arrives
// as "aus" with on false, finds bit 5 and clears it in warningMask.
int OneWarning(Scan& s, const std::string& rest, bool on) {
  if (rest.size() != 3) return 1;
  const char* found = nullptr;
  for (const char* n : kWarningNames)
    if (rest == n) { found = n; break; }
  if (!found) return 1;
  int bit = WarningBit(found);
  if (bit < 0) return 1;
  tagALL_OPT& o = Opt(s);
  SetBit(o.warningMask, bit, on);
  // Mode 1 is all warnings and mode 0 is none, so switching one on under 1, or off under 0,
  // changes nothing about the mode. In the other cases the mode becomes 2: "-w -w-aus" goes from 1
  // to 2.
  if (on ? o.output.warningMode != 1 : o.output.warningMode != 0) o.output.warningMode = 2;
  return 0;
}
int WarnOn(Scan& s, const std::string& rest) { return OneWarning(s, rest, true); }
int WarnOff(Scan& s, const std::string& rest) { return OneWarning(s, rest, false); }
// The name is taken from the stored directory text, or "." when that is empty. Bit 0 of
// outputFlags is set only if sourceFlags bit 7 or outputFlags bit 1 is already on, so the outcome
// depends on the state the switch meets.
int UsePch(Scan& s, const std::string&) {
  tagALL_VAROPT& v = Var(s);
  const char* header = v.Text(varopt::kPchDirectory);
  std::string name = header[0] ? header : ".";
  v.SetText(varopt::kPchName, name.c_str());
  tagALL_OPT& o = Opt(s);
  if ((o.source.sourceFlags & (1u << kNoPch)) || (o.output.outputFlags & 2u)) SetBit(o.output.outputFlags, 0, true);
  return 0;
}
// The name in the switch is not stored. The row acts like plain "Hu" and returns 1, so the user is
// told about the argument.
int UsePchNamed(Scan& s, const std::string& r) { UsePch(s, r); return 1; }
// Clears both bits that UsePch tests as well as the one it sets. A "-Hu" straight after it
// therefore stores the name again but leaves bit 0 off.
int NoPch(Scan& s, const std::string&) {
  tagALL_OPT& o = Opt(s);
  SetBit(o.source.sourceFlags, kNoPch, false);
  SetBit(o.output.outputFlags, 0, false);
  SetBit(o.output.outputFlags, 1, false);
  Var(s).SetText(varopt::kPchName, "");
  Var(s).SetText(varopt::kIncludeHeader, "");
  return 0;
}
// Shares its field with Object, so the later of "-e" and "-o" wins. The two differ on long text:
// this one cuts at 127 characters without a message, while Object reports an error and leaves the
// field alone.
int ObjectCut(Scan& s, const std::string& rest) { Var(s).SetText(varopt::kStored720, rest.substr(0, 127).c_str()); return 0; }
int Object(Scan& s, const std::string& rest) {
  if (rest.size() > 127) { ValueError(s, "Input string too long"); return 1; }
  Var(s).SetText(varopt::kStored720, rest.c_str());
  return 0;
}
int Intermediate(Scan& s, const std::string& rest) {
  Host& h = H(s);
  tagALL_VAROPT& v = Var(s);
  // Cleared before anything is checked, so "-n" without a directory resets the setting, and a
  // directory that fails either length test leaves it empty rather than at its old value.
  v.SetText(varopt::kOutputDir, "");
  if (rest.empty()) return 0;
  std::string out;
  if (!rimp::DirectoryForm(out, rest.c_str(), h.makefileDir.c_str(), h.projectDir.c_str())) { ValueError(s, "Directory name too long"); return 1; }
  if (out.size() >= 128) { ValueError(s, "Directory string too long"); return 1; }
  v.SetText(varopt::kOutputDir, out.c_str());
  return 0;
}
// Rows refused in file-level mode that write the current set.
int Model(Scan& s, int model, bool nearStack, int result = 0) {
  if (s.host->fileLevel) return 4;
  Direct().model.memoryModel = model;
  SetBit(Direct().model.modelFlags, kNearStack, nearStack);
  return result;
}
int Mt(Scan& s, const std::string&) { return Model(s, 0, false); }
int Ms(Scan& s, const std::string&) { return Model(s, 1, false); }
int Mm(Scan& s, const std::string&) { return Model(s, 2, false); }
int Mc(Scan& s, const std::string&) { return Model(s, 3, false); }
int Ml(Scan& s, const std::string&) { return Model(s, 4, false); }
// Stores the same model number as Ml and passes 1 as the result, so the switch takes effect and is
// also reported.
int Mh(Scan& s, const std::string&) { return Model(s, 4, false, 1); }
int MtNear(Scan& s, const std::string&) { return Model(s, 0, true); }
int MsNear(Scan& s, const std::string&) { return Model(s, 1, true); }
int MmNear(Scan& s, const std::string&) { return Model(s, 2, true); }
// Order matters against the "!" models: "-ms! -Fs" ends with the near-stack bit off, "-Fs -ms!"
// with it on.
int FarStack(Scan& s, const std::string&) {
  if (s.host->fileLevel) return 4;
  SetBit(Direct().model.modelFlags, kNearStack, false);
  return 0;
}
// Sets the two map bits that the linker's own LMap sets, and also clears the neighbouring ones,
// among them the linkFlags2 bit that LSegments turns on. A "-M" after a segment map request
// therefore takes that bit back.
int MapFile(Scan& s, const std::string&) {
  if (s.host->fileLevel) return 4;
  tagLINK_OPT& l = Direct().link;
  SetBit(l.linkFlags, 3, true);
  SetBit(l.linkFlags, 18, true);
  SetBit(l.linkFlags, 4, false);
  SetBit(l.linkFlags, 17, false);
  SetBit(l.linkFlags2, 2, false);
  return 0;
}
// What one entry-code switch writes: first goes to prologMode, second to prologGeneration, and set
// and clear are masks for prologFlags.
struct EntryCode {
  int first, second;
  uint32_t set, clear;
};
int Entry(Scan& s, const EntryCode& e) {
  if (s.host->fileLevel) return 4;
  tagPROLOG_OPT& p = Direct().prolog;
  p.prologMode = e.first;
  p.prologGeneration = e.second;
  // Bits in neither mask keep their earlier value, and a bit in both would end up cleared. For WE,
  // flags of 0x003 become 0x103 after setting bit 8 and 0x101 after clearing bit 1.
  p.prologFlags = (p.prologFlags | e.set) & ~e.clear;
  return 0;
}
constexpr uint32_t B(int b) { return 1u << b; }
int W(Scan& s, const std::string&) { return Entry(s, {0, 0, B(0) | B(1) | B(8), 0}); }
int WC(Scan& s, const std::string&) { return Entry(s, {0, 0, B(1) | B(8), 0}); }
int WE(Scan& s, const std::string&) { return Entry(s, {0, 0, B(8), B(1)}); }
int WS(Scan& s, const std::string&) { return Entry(s, {0, 1, B(0) | B(1) | B(8), 0}); }
int WSE(Scan& s, const std::string&) { return Entry(s, {0, 0, B(1) | B(8), B(0)}); }
int WD(Scan& s, const std::string&) { return Entry(s, {1, 1, B(0) | B(1) | B(2) | B(7), 0}); }
int WDE(Scan& s, const std::string&) { return Entry(s, {1, 0, B(1) | B(2) | B(7), 0}); }
int WCD(Scan& s, const std::string&) { return Entry(s, {0, 0, B(0) | B(1) | B(2) | B(7), 0}); }
int WCDE(Scan& s, const std::string&) { return Entry(s, {0, 0, B(1) | B(2) | B(7), 0}); }
// Changes nothing: it only compares the type the switch asks for with the target type already set.
// Agreement passes quietly and a mismatch is reported as an ignored argument. The compiler rows
// ask for the file-level refusal, the linker rows do not.
int ForType(Scan& s, int type, bool refusedAtFileLevel) {
  if (refusedAtFileLevel && s.host->fileLevel) return 4;
  return Opt(s).targetType == type ? 0 : 1;
}
int DosExe(Scan& s, const std::string&) { return ForType(s, 6, true); }
int DosCom(Scan& s, const std::string&) { return ForType(s, 7, true); }
// Hands the text behind the key to Read as linker options for the same host. Messages from that
// inner reading are already out when it fails; the 1 returned here adds one that names the
// compiler switch itself.
int CompilerLink(Scan& s, const std::string& rest) {
  if (s.host->fileLevel) return 4;
  return Read(H(s), kLinkerTable, rest, kDepth) ? 0 : 1;
}

// A null handler makes Read report the switch as ignored, just as when no row matches. Longer keys
// stand ahead of shorter prefixes that would also fit, such as "f87", "ff" and "f-" before "f",
// and exact "w-" before the prefixes "w-" and "w"; new rows should keep to that. Letter case
// separates switches here: "W" is an entry code, "w" a warning switch.
const Row kCompiler[] = {
    {kExact, "1-", Cpu0}, {kExact, "1", Cpu0}, {kExact, "2", Cpu1}, {kExact, "3", Cpu2}, {kExact, "4", Cpu2},
    {kExact, "5", Cpu2}, {kExact, "A-", AnsiOff}, {kExact, "AT", AnsiOff}, {kExact, "AU", AnsiOff},
    {kExact, "AK", AnsiOff}, {kExact, "A", AnsiOn}, {kExact, "B", ListingDirect}, {kExact, "C", nullptr},
    {kPrefix, "D", Define}, {kPrefix, "E", nullptr}, {kExact, "Fc", nullptr}, {kExact, "Fm", nullptr},
    {kExact, "Fs", FarStack}, {kPrefix, "Ff=", ThresholdValue}, {kExact, "Ff", Threshold}, {kExact, "Hu", UsePch},
    {kExact, "H-", NoPch}, {kPrefix, "H=", UsePchNamed}, {kPrefix, "H\"", nullptr}, {kExact, "Hc", nullptr},
    {kExact, "H", nullptr}, {kPrefix, "I", Include}, {kExact, "Jgd", nullptr}, {kExact, "Jgx", nullptr},
    {kExact, "Jg", nullptr}, {kExact, "K2", Signed}, {kExact, "K", Unsigned}, {kPrefix, "L", LibPath},
    {kExact, "M", MapFile}, {kExact, "N", Probes}, {kExact, "Od", Od}, {kExact, "G-", Os}, {kExact, "Os", Os},
    {kExact, "G", Ot}, {kExact, "Ot", Ot}, {kExact, "Oc", nullptr}, {kExact, "Og", Og}, {kExact, "Oa", nullptr},
    {kExact, "Ol", Ol}, {kExact, "Ob", Ob}, {kExact, "OW", nullptr}, {kExact, "Oe", Oe}, {kExact, "Oi", nullptr},
    {kExact, "Om", Om}, {kExact, "Op", Op}, {kExact, "Ov", Ov}, {kExact, "O", nullptr}, {kExact, "P-", CppOff},
    {kExact, "P", CppOn}, {kPrefix, "P-", nullptr}, {kPrefix, "P", nullptr}, {kExact, "RT", Rtti},
    {kExact, "R", Applied}, {kExact, "S", Listing}, {kExact, "T-", nullptr}, {kPrefix, "T", nullptr},
    {kPrefix, "U", nullptr}, {kExact, "Vmp", nullptr}, {kExact, "Vmv", nullptr}, {kExact, "Vmm", nullptr},
    {kExact, "Vms", nullptr}, {kExact, "Vmd", nullptr}, {kExact, "Vb-", nullptr}, {kExact, "Vb", nullptr},
    {kExact, "Va", nullptr}, {kExact, "Vc", nullptr}, {kExact, "Vp", nullptr}, {kExact, "Vv", nullptr},
    {kExact, "Vt", nullptr}, {kExact, "Vh", nullptr}, {kExact, "Vf", Vf}, {kExact, "Vs", nullptr},
    {kExact, "V0", nullptr}, {kExact, "V1", nullptr}, {kExact, "Vo", nullptr}, {kExact, "V", Silent},
    {kExact, "WSE", WSE}, {kExact, "WS", WS}, {kExact, "WE", WE}, {kExact, "WDE", WDE}, {kExact, "WD", WD},
    {kExact, "WCDE", WCDE}, {kExact, "WCD", WCD}, {kExact, "WC-", W}, {kExact, "WC", WC}, {kExact, "WM", nullptr},
    {kExact, "W-", DosExe}, {kExact, "W", W}, {kExact, "X", nullptr}, {kExact, "Yo", nullptr}, {kExact, "Y", nullptr},
    {kExact, "Z", Z}, {kExact, "a1", A1}, {kExact, "a2", A2}, {kExact, "a3", A3}, {kExact, "a4", A4},
    {kExact, "b", Applied}, {kExact, "c", Applied}, {kExact, "dc", Dc}, {kExact, "d", nullptr},
    {kPrefix, "e", ObjectCut}, {kPrefix, "f87", F87}, {kPrefix, "f287", F87}, {kPrefix, "ff", Ff87},
    {kPrefix, "f-", FNone}, {kPrefix, "f", FNone}, {kPrefix, "g", nullptr}, {kExact, "h", nullptr},
    {kPrefix, "i", nullptr}, {kPrefix, "j", nullptr}, {kExact, "k", NoFrame}, {kPrefix, "l", CompilerLink},
    {kExact, "mt!", MtNear}, {kExact, "mt", Mt}, {kExact, "ms!", MsNear}, {kExact, "ms", Ms},
    {kExact, "mm!", MmNear}, {kExact, "mm", Mm}, {kExact, "mc", Mc}, {kExact, "ml", Ml}, {kExact, "mh", Mh},
    {kPrefix, "n", Intermediate}, {kPrefix, "o", Object}, {kExact, "po", nullptr}, {kExact, "pr", nullptr},
    {kExact, "ps", nullptr}, {kExact, "pc", PascalOff}, {kExact, "p-", PascalOff}, {kExact, "p", PascalOn},
    {kExact, "r-", RegOff}, {kExact, "rd", RegD}, {kExact, "r", Reg}, {kExact, "tWSE", WSE}, {kExact, "tWS", WS},
    {kExact, "tWE", WE}, {kExact, "tWDE", WDE}, {kExact, "tWD", WD}, {kExact, "tWCDE", WCDE}, {kExact, "tWCD", WCD},
    {kExact, "tWC", WC}, {kExact, "tWM", nullptr}, {kExact, "tW", W}, {kExact, "tDe", DosExe}, {kExact, "tDc", DosCom},
    {kExact, "tD", DosExe}, {kExact, "u", nullptr}, {kExact, "vi-", InlineOff}, {kExact, "vi", InlineOn},
    {kExact, "v-", DebugOff}, {kExact, "v", DebugOn}, {kExact, "w-", WarnNone}, {kExact, "w", WarnAll},
    {kPrefix, "w-", WarnOff}, {kPrefix, "w", WarnOn}, {kPrefix, "xp", Exceptions}, {kPrefix, "xd", Exceptions},
    {kPrefix, "xf", Exceptions}, {kPrefix, "xc", Exceptions}, {kPrefix, "x", Exceptions}, {kExact, "y", LineNumbers},
    {kPrefix, "z", nullptr},
};

// Linker rows.
int LinkBits(Scan& s, std::initializer_list<int> on, std::initializer_list<int> off, bool second = false) {
  uint32_t& w = second ? Opt(s).link.linkFlags2 : Opt(s).link.linkFlags;
  for (int b : on) SetBit(w, b, true);
  for (int b : off) SetBit(w, b, false);
  return 0;
}
int LDebug(Scan& s, const std::string&) { return LinkBits(s, {0}, {}); }
int LCase(Scan& s, const std::string&) { return LinkBits(s, {6}, {}); }
int LLine(Scan& s, const std::string&) { return LinkBits(s, {1, 3}, {}); }
int LSegments(Scan& s, const std::string&) { LinkBits(s, {3}, {}); return LinkBits(s, {2}, {}, true); }
int LMap(Scan& s, const std::string&) { return LinkBits(s, {3, 18}, {}); }
int LNoMap(Scan& s, const std::string&) { return LinkBits(s, {}, {3}); }
int LNoFarCalls(Scan& s, const std::string&) { return LinkBits(s, {}, {7}); }
int LPack(Scan& s, const std::string&) { return LinkBits(s, {8}, {}); }
int LNoPack(Scan& s, const std::string&) { return LinkBits(s, {}, {8}); }
int LDup(Scan& s, const std::string&) { return LinkBits(s, {9}, {}, true); }
int LSrf(Scan& s, const std::string&) { return LinkBits(s, {10}, {}, true); }
// The count is of characters without the terminator, so the field needs room for chars + 1 bytes.
// The copy of size() + 1 bytes brings the null along. Text that is too long is refused whole, not
// cut.
int LinkText(Scan& s, char* field, std::size_t chars, const std::string& text) {
  if (text.size() > chars) { ValueError(s, "Input string too long"); return 1; }
  std::memcpy(field, text.c_str(), text.size() + 1);
  return 0;
}
int LPackSize(Scan& s, const std::string& r) { return LinkText(s, Opt(s).link.packCodeSize, 5, r); }
int LAlign(Scan& s, const std::string& r) { return LinkText(s, Opt(s).link.segmentAlign, 13, r); }
// The prefix is added before the length test and counts towards it, so 9 of the 11 characters are
// left for the digits. "S:1000" is stored as "0x1000". LBase follows the same rule.
int LAlignHex(Scan& s, const std::string& r) { return LinkText(s, Opt(s).link.segmentAlign, 11, "0x" + r); }
int LBase(Scan& s, const std::string& r) { return LinkText(s, Opt(s).link.baseAddress, 11, "0x" + r); }
// The text behind "R" is read with the resource binder's table, and a failure there is reported
// once more under the linker switch.
int LResource(Scan& s, const std::string& rest) { return Read(H(s), kBinderTable, rest, kDepth) ? 0 : 1; }
int T6(Scan& s, const std::string&) { return ForType(s, 6, false); }
int T7(Scan& s, const std::string&) { return ForType(s, 7, false); }
int T14(Scan& s, const std::string&) { return ForType(s, 14, false); }
int T0(Scan& s, const std::string&) { return ForType(s, 0, false); }
int T1(Scan& s, const std::string&) { return ForType(s, 1, false); }
int T8(Scan& s, const std::string&) { return ForType(s, 8, false); }
int T15(Scan& s, const std::string&) { return ForType(s, 15, false); }
int T16(Scan& s, const std::string&) { return ForType(s, 16, false); }
int T17(Scan& s, const std::string&) { return ForType(s, 17, false); }
int T19(Scan& s, const std::string&) { return ForType(s, 19, false); }

// The target rows T0 to T19 check the type and do not set it. "c" and "C" lead to the same
// handler, but other letters differ by case, such as "t" and "T", so the keys must stay
// case-sensitive.
const Row kLinker[] = {
    {kPrefix, "@", nullptr}, {kExact, "?", nullptr}, {kExact, "c", LCase}, {kExact, "C", LCase},
    {kExact, "v", LDebug}, {kExact, "n", Applied}, {kPrefix, "P=", LPackSize}, {kExact, "P-", LNoPack},
    {kExact, "P", LPack}, {kExact, "x", LNoMap}, {kExact, "s", LSegments}, {kExact, "M", LMap}, {kExact, "m", LMap},
    {kExact, "Gm", LMap}, {kExact, "l", LLine}, {kExact, "i", nullptr}, {kExact, "f", LNoFarCalls},
    {kExact, "3", nullptr}, {kPrefix, "A=", LAlign}, {kPrefix, "A:", LAlign}, {kExact, "Gn", nullptr},
    {kExact, "Gr", nullptr}, {kPrefix, "L", LibPath}, {kExact, "Tdc", T7}, {kExact, "Tde", T6}, {kExact, "Tdd", T14},
    {kExact, "Twe", T0}, {kExact, "Twd", T1}, {kExact, "Txe", T8}, {kExact, "Txd", T15}, {kExact, "o", nullptr},
    {kExact, "ye+", Silent}, {kExact, "ye-", Silent}, {kExact, "ye", Silent}, {kExact, "yx+", Silent},
    {kExact, "yx-", Silent}, {kExact, "yx", Silent}, {kExact, "d", LDup}, {kPrefix, "R", LResource},
    {kExact, "t", T7}, {kExact, "k", nullptr}, {kExact, "Oc", nullptr}, {kExact, "Oi", nullptr},
    {kExact, "Oa", nullptr}, {kExact, "Or", nullptr}, {kPrefix, "O", nullptr}, {kExact, "Tpe", T16},
    {kExact, "Tpd", T17}, {kPrefix, "S:", LAlignHex}, {kPrefix, "B:", LBase}, {kPrefix, "E", nullptr},
    {kExact, "went", nullptr}, {kExact, "wdup", LDup}, {kExact, "wdef", nullptr}, {kExact, "wimt", nullptr},
    {kExact, "winq", nullptr}, {kExact, "wbdl", nullptr}, {kExact, "wsrf", LSrf}, {kExact, "aa", T16},
    {kExact, "ap", T19},
};

// Clears a bit in linkFlags2, so a binder switch ends up in the link options rather than in the
// resource options.
int BReorder(Scan& s, const std::string&) { return LinkBits(s, {}, {7}, true); }
const Row kBinder[] = {
    {kPrefix, "@", nullptr}, {kExact, "d", nullptr}, {kExact, "h", nullptr}, {kExact, "?", nullptr},
    {kPrefix, "fe", nullptr}, {kPrefix, "fi", nullptr}, {kExact, "k", BReorder}, {kExact, "t", Silent},
    {kExact, "30", Silent}, {kExact, "31", Silent}, {kExact, "v", nullptr}, {kExact, "vx", nullptr},
};

int LibCase(Scan& s, const std::string&) { SetBit(Opt(s).lib.libFlags, 1, false); return 0; }
// A number that is zero or cannot be read leaves the page size as it was, and no message follows
// since the result is 0 either way. Digits are read up to the first other character.
int LibPage(Scan& s, const std::string& rest) {
  unsigned long n = std::strtoul(rest.c_str(), nullptr, 10);
  if (n != 0) Opt(s).lib.libPageSize = static_cast<uint32_t>(n);
  return 0;
}
const Row kLibrarian[] = {
    {kPrefix, "@", nullptr}, {kExact, "C", LibCase}, {kExact, "E", nullptr}, {kPrefix, "P", LibPage}, {kExact, "0", nullptr},
};

// The define may stand in the same word as the switch or in the next one, which s.Next() then
// supplies; Read goes on from wherever the scan position stands afterwards. Quotes are removed at
// each end on its own, unlike in Unquoted, and the limit is 128 characters.
int RcDefine(Scan& s, const std::string& rest) {
  std::string v = rest.empty() ? s.Next() : rest;
  if (v.empty()) return 1;
  if (v.front() == '"') v.erase(0, 1);
  if (!v.empty() && v.back() == '"') v.pop_back();
  return DefineList(Var(s), varopt::kRcDefines, 128, v);
}
// Resource include directories go into the same list as the compiler's and set the same source
// flag.
int RcInclude(Scan& s, const std::string& rest) { return Include(s, rest); }
int RcQuiet(Scan&, const std::string&) { SetBit(Direct().rc.rcFlags, 3, false); return 0; }
int Rc31(Scan&, const std::string&) { SetBit(Direct().rc.rcTarget, 0, false); return 0; }
// All rows ignore letter case, unlike those of the other tables. Bare words are not taken as
// libraries for this table, so a file name in the text is reported as ignored.
const Row kResource[] = {
    {kExactAnyCase, "r", nullptr}, {kPrefixAnyCase, "fo", Silent}, {kPrefixAnyCase, "fe", nullptr},
    {kExactAnyCase, "v", RcQuiet}, {kPrefixAnyCase, "i", RcInclude}, {kExactAnyCase, "x", nullptr},
    {kPrefixAnyCase, "d", RcDefine}, {kExactAnyCase, "31", Rc31}, {kExactAnyCase, "w32", Silent},
    {kExactAnyCase, "k", nullptr}, {kExactAnyCase, "t", Silent}, {kExactAnyCase, "?", nullptr},
    {kExactAnyCase, "h", nullptr}, {kExactAnyCase, "NOLOGO", Silent},
};

// The word rule of the linker, resource-binder and librarian tables.
int LibraryWord(Host& h, const std::string& word) {
  if (word.size() > 384) {
    h.Report(2, "Library name overflow (\"" + word + "\").");
    // Has no case in Read's switch, so it ends the reading there and the rest of the text is
    // skipped.
    return 5;
  }
  std::string name = word;
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && _stricmp(name.c_str() + dot + 1, "lib") == 0) name.resize(dot);
  // Must come after the extension is stripped and before ".lib" is added, as the list holds names
  // without it. The whole word is compared, so a name with a directory in front does not match.
  if (IsOwnLibrary(name.c_str())) return 0;
  name += ".lib";
  // Only names that start with ".." or ".\" are rebased. Others, such as "sub\x.lib", are kept as
  // written apart from letter case.
  if (name.rfind("..", 0) == 0 || name.rfind(".\\", 0) == 0) {
    name = rimp::RelativeTo(name.c_str(), h.makefileDir.c_str(), h.projectDir.c_str());
    if (name.size() > 385) name.resize(385);
  }
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // characters above 127 have where char is signed.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ADDPROJECTFILE(name.c_str());
  return 0;
}

// libraryWords says what a word without '-' or '/' means: a library to add to the project, or
// something to report as ignored.
struct TableInfo {
  const Row* rows;
  int count;
  bool libraryWords;
};
TableInfo Info(Table t) {
  switch (t) {
    case kCompilerTable: return {kCompiler, static_cast<int>(std::size(kCompiler)), false};
    case kLinkerTable: return {kLinker, static_cast<int>(std::size(kLinker)), true};
    case kBinderTable: return {kBinder, static_cast<int>(std::size(kBinder)), true};
    case kLibrarianTable: return {kLibrarian, static_cast<int>(std::size(kLibrarian)), true};
    case kResourceTable: return {kResource, static_cast<int>(std::size(kResource)), false};
  }
  // An unknown table gives no rows and a count of 0, so its switches and words are all reported as
  // ignored.
  return {nullptr, 0, false};
}

}  // namespace

// count must not be null, as it is written without a test. For an unknown table it becomes 0 and
// the result is null.
const Row* Rows(Table table, int* count) {
  TableInfo i = Info(table);
  *count = i.count;
  return i.rows;
}

// Splits the text at blanks and tabs and handles each word at once, left to right, so later
// switches override earlier ones. Returns false if the depth ran out, a nested macro failed or a
// result stopped the reading; a merely ignored switch still counts as success. Settings made
// before a failure stay.
bool Read(Host& host, Table table, const std::string& text, int depth) {
  // Ends macros that refer to themselves: if A stands for "$(A)", each level passes depth - 1
  // until 0 is reached and the error is reported.
  if (depth <= 0) {
    host.Report(2, "Macros nested too deeply. The limit is " + std::to_string(kDepth) + ".");
    return false;
  }
  TableInfo info = Info(table);
  Scan scan{&host};
  scan.text = &text;
  bool ok = true;
  // A reference, not a copy, so that a handler which takes a further word through the scan also
  // moves this loop past it.
  std::size_t& i = scan.position;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::size_t e = i;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t') ++e;
    std::string word = text.substr(i, e - i);
    // Moved past the word before the handler runs, so that Next starts behind the switch and the
    // continue below cannot meet the same word again.
    i = e;
    // Only a word that is a macro as a whole is expanded, and it needs at least one character
    // between the brackets. "$(LFLAGS)" has 9 characters, and the 6 from position 2 are the name.
    if (word.size() > 3 && word.compare(0, 2, "$(") == 0 && word.back() == ')') {
      const std::string* value = host.MacroValue(word.substr(2, word.size() - 3));
      // The value is read with the same table and may hold several words. An undefined macro is
      // passed over without a message. A failure inside is remembered in ok, but the words after
      // the macro are still read.
      if (value && !Read(host, table, *value, depth - 1)) ok = false;
      continue;
    }
    bool isSwitch = word[0] == '-' || word[0] == '/';
    int r;
    if (isSwitch) {
      std::string sw = word.substr(1);
      const Row* row = mslink::Match(info.rows, info.count, sw);
      // The handler gets what follows the key: "Ic:\inc" matches "I" and passes "c:\inc", while an
      // exact match passes an empty text.
      r = row && row->handler ? row->handler(scan, sw.substr(std::strlen(row->key))) : 1;
    } else {
      r = info.libraryWords ? LibraryWord(host, word) : 1;
    }
    std::string shown = isSwitch ? word.substr(1) : word;
    switch (r) {
      case 0: case 2: break;
      case 1: host.Report(1, (isSwitch ? "Argument \"" : "Name \"") + shown + "\" ignored."); break;
      case 3: host.Report(1, "Define \"" + shown + "\" ignored."); break;
      case 4: host.Report(1, "File-level option \"" + shown + "\" ignored."); break;
      // Gives up at once, unlike a failed macro, so the remaining words are neither applied nor
      // reported.
      default: return false;
    }
  }
  return ok;
}

int OwnLibraryCount() { return static_cast<int>(std::size(kOwnLibraries)); }
// The index is not checked and must lie between 0 and OwnLibraryCount() - 1. The pointer refers to
// a constant string that the caller must not free.
const char* OwnLibrary(int index) { return kOwnLibraries[index]; }
// Expects the name without ".lib" but with ".obj" where there is one, in either letter case:
// "cw32" is found and "cw32.lib" is not.
bool IsOwnLibrary(const char* name) {
  for (const char* n : kOwnLibraries)
    if (_stricmp(n, name) == 0) return true;
  return false;
}
int WarningNameCount() { return static_cast<int>(std::size(kWarningNames)); }
// Like OwnLibrary, this takes an unchecked index below its count function's result and returns a
// constant string.
const char* WarningName(int index) { return kWarningNames[index]; }

}  // namespace bclink
