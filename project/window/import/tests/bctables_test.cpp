// The Borland switch tables walked key by key in table order, the row each switch meets first,
// the option field each row that carries a switch over changes, the reading of nested macro
// references with its depth limit, and the library and warning name tables.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "bctables.h"
#include "roster.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace bctables_test {

// Stands in for an importer: messages are kept as the kind, a blank and the text, so a warning
// reads "1 Argument ..." and an error "2 ...". ExpandText hands text back unchanged, and libraries
// are accepted without being recorded.
struct Recorder : bclink::Host {
  std::vector<std::string> messages;
  std::map<std::string, std::string> macros;
  void Report(int kind, const std::string& text) override { messages.push_back(std::to_string(kind) + " " + text); }
  bool ExpandText(const std::string& text, std::string& out) override { out = text; return true; }
  bool AddLibrary(const std::string&) override { return true; }
  const std::string* MacroValue(const std::string& name) override {
    auto it = macros.find(name);
    // A null pointer tells the reader that the macro is not defined, which differs from a macro
    // with an empty value.
    return it == macros.end() ? nullptr : &it->second;
  }
  Recorder() { makefileDir = projectDir = "C:\\work\\"; }
};

// Writes a table as one line of text, with "*" after a key that matches as a prefix and "~" after
// one that ignores case. A prefix key "fo" that ignores case comes out as "fo*~".
std::string Keys(bclink::Table t, int* count) {
  const mslink::Row* rows = bclink::Rows(t, count);
  std::string keys;
  for (int i = 0; i < *count; ++i) {
    keys += (keys.empty() ? "" : " ") + std::string(rows[i].key);
    if (rows[i].matcher == mslink::kPrefix || rows[i].matcher == mslink::kPrefixAnyCase) keys += '*';
    if (rows[i].matcher == mslink::kExactAnyCase || rows[i].matcher == mslink::kPrefixAnyCase) keys += '~';
  }
  return keys;
}

// The order is part of what the tables mean, since the first matching row is used. A row that is
// moved, added or given another matcher changes the text; the count is checked beside it.
TEST(BorlandTables, KeysInTableOrder) {
  int n = 0;
  EXPECT_EQ(Keys(bclink::kCompilerTable, &n),
            "1- 1 2 3 4 5 A- AT AU AK A B C D* E* Fc Fm Fs Ff=* Ff Hu H- H=* H\"* Hc H I* Jgd Jgx Jg K2 K L* M N Od "
            "G- Os G Ot Oc Og Oa Ol Ob OW Oe Oi Om Op Ov O P- P P-* P* RT R S T- T* U* Vmp Vmv Vmm Vms Vmd Vb- Vb Va "
            "Vc Vp Vv Vt Vh Vf Vs V0 V1 Vo V WSE WS WE WDE WD WCDE WCD WC- WC WM W- W X Yo Y Z a1 a2 a3 a4 b c dc d "
            "e* f87* f287* ff* f-* f* g* h i* j* k l* mt! mt ms! ms mm! mm mc ml mh n* o* po pr ps pc p- p r- rd r "
            "tWSE tWS tWE tWDE tWD tWCDE tWCD tWC tWM tW tDe tDc tD u vi- vi v- v w- w w-* w* xp* xd* xf* xc* x* y z*");
  EXPECT_EQ(n, 166);
  EXPECT_EQ(Keys(bclink::kLinkerTable, &n),
            "@* ? c C v n P=* P- P x s M m Gm l i f 3 A=* A:* Gn Gr L* Tdc Tde Tdd Twe Twd Txe Txd o ye+ ye- ye yx+ "
            "yx- yx d R* t k Oc Oi Oa Or O* Tpe Tpd S:* B:* E* went wdup wdef wimt winq wbdl wsrf aa ap");
  EXPECT_EQ(n, 60);
  EXPECT_EQ(Keys(bclink::kBinderTable, &n), "@* d h ? fe* fi* k t 30 31 v vx");
  EXPECT_EQ(n, 12);
  EXPECT_EQ(Keys(bclink::kLibrarianTable, &n), "@* C E P* 0");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(Keys(bclink::kResourceTable, &n), "r~ fo*~ fe*~ v~ i*~ x~ d*~ 31~ w32~ k~ t~ ?~ h~ NOLOGO~");
  EXPECT_EQ(n, 14);
}

// Switches are given here without their dash. The cases are mainly those where several rows could
// match: "P-cc" must stop at "P-" before the general "P" is reached, and "WCDE" must not end at a
// shorter key.
TEST(BorlandTables, FirstMatchWins) {
  const struct { bclink::Table t; const char* sw; const char* key; } cases[] = {
      {bclink::kCompilerTable, "H", "H"},       {bclink::kCompilerTable, "H=x.csm", "H="},
      {bclink::kCompilerTable, "H\"x\"", "H\""}, {bclink::kCompilerTable, "f", "f"},
      {bclink::kCompilerTable, "f87", "f87"},   {bclink::kCompilerTable, "f287", "f287"},
      {bclink::kCompilerTable, "ff", "ff"},     {bclink::kCompilerTable, "Ff=12", "Ff="},
      {bclink::kCompilerTable, "Ff", "Ff"},     {bclink::kCompilerTable, "P-", "P-"},
      {bclink::kCompilerTable, "P-cc", "P-"},   {bclink::kCompilerTable, "Pcc", "P"},
      {bclink::kCompilerTable, "w", "w"},       {bclink::kCompilerTable, "w-", "w-"},
      {bclink::kCompilerTable, "w-par", "w-"},  {bclink::kCompilerTable, "wpar", "w"},
      {bclink::kCompilerTable, "W-", "W-"},     {bclink::kCompilerTable, "WCDE", "WCDE"},
      {bclink::kCompilerTable, "mt!", "mt!"},   {bclink::kCompilerTable, "xd", "xd"},
      {bclink::kCompilerTable, "O", "O"},       {bclink::kCompilerTable, "v-", "v-"},
      {bclink::kLinkerTable, "P=8192", "P="},   {bclink::kLinkerTable, "O2", "O"},
      {bclink::kLinkerTable, "Oc", "Oc"},       {bclink::kLinkerTable, "ye+", "ye+"},
      {bclink::kResourceTable, "FO x.res", "fo"}, {bclink::kResourceTable, "nologo", "NOLOGO"},
  };
  for (const auto& c : cases) {
    int n = 0;
    const mslink::Row* rows = bclink::Rows(c.t, &n);
    const mslink::Row* r = mslink::Match(rows, n, c.sw);
    // An assertion that ends the test, because the next line reads through the pointer.
    ASSERT_NE(r, nullptr) << c.sw;
    EXPECT_STREQ(r->key, c.key) << c.sw;
  }
  int n = 0;
  // No row begins with "Q", so the search must come back empty instead of settling for a near
  // match.
  EXPECT_EQ(mslink::Match(bclink::Rows(bclink::kCompilerTable, &n), n, "Q"), nullptr);
}

// Maps the short field names of the cases to numbers. Packed values let one comparison cover
// several members.
long Field(const tagOPTION_SET& s, const std::string& f) {
  const tagALL_OPT& o = s.opt;
  if (f == "cpu") return o.codeGen.targetCpu;
  if (f == "source") return static_cast<long>(o.source.sourceFlags);
  if (f == "char") return o.source.charBehavior;
  if (f == "optimize") return o.optimize.optimizeMode;
  if (f == "optFlags") return static_cast<long>(o.optimize.optimizeFlags);
  if (f == "code") return static_cast<long>(o.codeGen.codeFlags);
  if (f == "threshold") return o.codeGen.dataThreshold;
  if (f == "listing") return static_cast<long>(o.output.outputFlags);
  if (f == "warning") return o.output.warningMode;
  if (f == "warnings") return static_cast<long>(o.warningMask);
  if (f == "debugInfo") return o.debug.debugInfo;
  if (f == "align") return o.codeGen.structAlign;
  // The model counts in hundreds and bit 3 of the flags adds one, so "-ms!" gives 1 * 100 + 1 =
  // 101 and "-ms! -Fs" goes back to 100.
  if (f == "model") return o.model.memoryModel * 100 + static_cast<long>((o.model.modelFlags >> 3) & 1u);
  // Mode, generation and flags in one number: 110135 for "-WD" is mode 1, generation 1 and flags
  // 135. The start values 5, 5 and 0 give 550000, which the cases expect where a switch must
  // change nothing.
  if (f == "prolog") return o.prolog.prologMode * 100000 + o.prolog.prologGeneration * 10000 + static_cast<long>(o.prolog.prologFlags);
  if (f == "link") return static_cast<long>(o.link.linkFlags);
  if (f == "link2") return static_cast<long>(o.link.linkFlags2);
  if (f == "libFlags") return static_cast<long>(o.lib.libFlags);
  if (f == "page") return static_cast<long>(o.lib.libPageSize);
  if (f == "rcFlags") return static_cast<long>(o.rc.rcFlags);
  if (f == "rcTarget") return static_cast<long>(o.rc.rcTarget);
  // Marks a name that is not a number field, and the test then asks Text. No case expects this
  // value as a number.
  return -999;
}

std::string Text(const tagOPTION_SET& s, const std::string& f) {
  if (f == "pack") return s.opt.link.packCodeSize;
  if (f == "alignText") return s.opt.link.segmentAlign;
  if (f == "base") return s.opt.link.baseAddress;
  if (f == "defines") return s.var.Text(varopt::kDefines);
  if (f == "include") return s.var.Text(varopt::kIncludeDirs);
  if (f == "lib") return s.var.Text(varopt::kLibraryDirs);
  if (f == "rcdefines") return s.var.Text(varopt::kRcDefines);
  if (f == "object") return s.var.Text(varopt::kStored720);
  if (f == "objdir") return s.var.Text(varopt::kOutputDir);
  if (f == "pch") return s.var.Text(varopt::kPchName);
  // A mistyped field name ends here and makes the case fail, as no case expects "?".
  return "?";
}

// A known start for every case: a Win32 executable with these fields cleared or set.
void Reset() {
  // The project options are set first and the fields overwritten after that, so the start does not
  // depend on the defaults of this target type.
  SETPROJECTOPTIONS(16, 1);
  tagOPTION_SET& s = *roster::Options().current;
  s.opt.source.sourceFlags = 0;
  s.opt.source.charBehavior = 0;
  s.opt.optimize.optimizeFlags = 0;
  // None of the optimize cases expects 2, so a row that forgets to write the mode is noticed.
  s.opt.optimize.optimizeMode = 2;
  // Bit 0x10 is set at the start, so "-ff" is expected as 0x11. It also lets "-k" show that it
  // clears the bit, with 0 as its result.
  s.opt.codeGen.codeFlags = 0x10;
  s.opt.codeGen.dataThreshold = 0;
  // The processor cases expect 0, 1 or 2, so 4 shows that a row has not written the field.
  s.opt.codeGen.targetCpu = 4;
  s.opt.output.outputFlags = 0;
  s.opt.output.warningMode = 1;
  // The low 18 bits are set, so that a warning switched off shows as one missing bit: "-w-par"
  // clears bit 16 and leaves 0x2FFFF.
  s.opt.warningMask = 0x3FFFF;
  s.opt.debug.debugInfo = 4;
  s.opt.debug.debugFlags = 3;
  // The model cases expect 0 to 4. A row that leaves the model alone would read as 1100.
  s.opt.model.memoryModel = 11;
  s.opt.model.modelFlags = 0;
  s.opt.prolog = tagPROLOG_OPT{5, 5, 5, 0};
  s.opt.link.linkFlags = 0;
  s.opt.link.linkFlags2 = 0;
  // Starts with two bits set, so that "-C" can be seen to clear one and leave 1.
  s.opt.lib.libFlags = 3;
  s.opt.lib.libPageSize = 16;
  // Four bits are set, and "-v" must take away the highest of them, which leaves 7.
  s.opt.rc.rcFlags = 0xF;
  s.opt.rc.rcTarget = 1;
  s.var.SetText(varopt::kDefines, "");
  s.var.SetText(varopt::kIncludeDirs, "");
  s.var.SetText(varopt::kLibraryDirs, "");
  s.var.SetText(varopt::kRcDefines, "");
  s.var.SetText(varopt::kPchDirectory, "");
}

// One switch text, one field and the message it may cause. For a number field value is compared
// and text2 is not used; for a text field it is the other way round.
struct Case {
  bclink::Table table;
  const char* text;
  const char* field;
  long value;
  const char* text2;     // the text field's expected value when field names a text
  const char* message;   // the one message expected, or ""
};

constexpr bclink::Table C = bclink::kCompilerTable, L = bclink::kLinkerTable, R = bclink::kBinderTable,
                        B = bclink::kLibrarianTable, RC = bclink::kResourceTable;

// A switch that touches several fields has a case for each: "-v" appears with its debug
// information, optimisation flags, link flags and the _DEBUG define. Pairs such as "-v -v-" show
// that the later switch undoes the earlier one. A message does not exclude a change: "-rd" sets
// 0x200 and is still reported as ignored.
TEST(BorlandTables, RowsChangeTheirOptionFields) {
  const Case cases[] = {
      {C, "-1", "cpu", 0, "", ""}, {C, "-1-", "cpu", 0, "", ""}, {C, "-2", "cpu", 1, "", ""}, {C, "-3", "cpu", 2, "", ""},
      {C, "-4", "cpu", 2, "", ""}, {C, "-5", "cpu", 2, "", ""},
      {C, "-A", "source", 1, "", ""}, {C, "-A -AT", "source", 0, "", "1 Argument \"AT\" ignored."},
      {C, "-P", "source", 2, "", ""}, {C, "-P -P-", "source", 0, "", ""}, {C, "-RT", "source", 0x200, "", ""},
      {C, "-xd", "source", 0x100, "", ""}, {C, "-x", "source", 0x100, "", ""},
      {C, "-K", "char", 1, "", ""}, {C, "-K -K2", "char", 0, "", ""},
      {C, "-DSTRICT;WINVER=0x400", "defines", 0, "STRICT; WINVER=0x400", ""},
      {C, "-D\"A=1\"", "defines", 0, "A=1", ""}, {C, "-D", "defines", 0, "", "1 Argument \"D\" ignored."},
      {C, "-Iinc;C:\\BC5\\INCLUDE", "include", 0, "inc;C:\\BC5\\INCLUDE", ""}, {C, "-Iinc", "source", 0x400, "", ""},
      {C, "-LC:\\BC5\\LIB", "lib", 0, "C:\\BC5\\LIB", ""},
      {C, "-Od", "optFlags", 0x2000, "", ""}, {C, "-Od", "optimize", 0, "", ""},
      {C, "-Od -Os", "optFlags", 0, "", ""}, {C, "-G-", "optimize", 3, "", ""},
      {C, "-Ot", "optFlags", 0x800, "", ""}, {C, "-G", "optimize", 4, "", ""},
      {C, "-Z", "optFlags", 0x303, "", ""}, {C, "-Z", "optimize", 1, "", ""},
      {C, "-Og", "optFlags", 0x120, "", ""}, {C, "-Ol", "optFlags", 0x1C0, "", ""}, {C, "-Ob", "optFlags", 0x11C, "", ""},
      {C, "-Oe", "optFlags", 0x300, "", ""}, {C, "-Om", "optFlags", 0x140, "", ""}, {C, "-Op", "optFlags", 0x102, "", ""},
      {C, "-Ov", "optFlags", 0x180, "", ""}, {C, "-Og", "optimize", 1, "", ""},
      {C, "-r", "optFlags", 0x300, "", ""}, {C, "-rd", "optFlags", 0x200, "", "1 Argument \"rd\" ignored."},
      {C, "-r -r-", "optFlags", 0x100, "", ""},
      {C, "-vi", "optFlags", 0x800, "", ""}, {C, "-vi -vi-", "optFlags", 0, "", ""},
      {C, "-v", "debugInfo", 2, "", ""}, {C, "-v", "optFlags", 0x2000, "", ""}, {C, "-v", "link", 1, "", ""},
      {C, "-v", "defines", 0, "_DEBUG=1", ""}, {C, "-v -v-", "defines", 0, "", ""}, {C, "-v -v-", "debugInfo", 0, "", ""},
      {C, "-v-", "optFlags", 0x800, "", ""}, {C, "-y", "debugInfo", 1, "", ""},
      {C, "-a1", "align", 0, "", ""}, {C, "-a2", "align", 1, "", ""}, {C, "-a3", "align", 2, "", ""}, {C, "-a4", "align", 3, "", ""},
      {C, "-ff", "code", 0x11, "", ""}, {C, "-f87", "code", 0x12, "", ""}, {C, "-f287", "code", 0x12, "", ""},
      {C, "-ff -f87 -f", "code", 0x10, "", ""}, {C, "-ff -f-", "code", 0x10, "", ""},
      {C, "-Vf", "code", 0x14, "", ""}, {C, "-p", "code", 0x18, "", ""}, {C, "-p -pc", "code", 0x10, "", ""},
      {C, "-p -p-", "code", 0x10, "", ""}, {C, "-k", "code", 0, "", ""}, {C, "-N", "code", 0x30, "", ""},
      {C, "-dc", "code", 0x90, "", ""}, {C, "-Ff", "code", 0x810, "", ""},
      {C, "-Ff=512", "threshold", 512, "", ""}, {C, "-Ff=abc", "threshold", 32767, "", ""}, {C, "-Ff=", "threshold", 32767, "", ""},
      {C, "-B", "listing", 8, "", ""}, {C, "-S", "listing", 8, "", ""},
      {C, "-w-", "warning", 0, "", ""}, {C, "-w- -w", "warning", 1, "", ""},
      {C, "-w-par", "warnings", 0x2FFFF, "", ""}, {C, "-w-par", "warning", 2, "", ""},
      {C, "-w-obi", "warnings", 0x3FFF7, "", ""}, {C, "-w-def", "warnings", 0x3F7FF, "", ""},
      {C, "-w-lvc", "warnings", 0x3FFFD, "", ""}, {C, "-w-nod", "warnings", 0x3FFDF, "", ""},
      {C, "-w-hid", "warnings", 0x3FEFF, "", ""}, {C, "-w-inl", "warnings", 0x3FBFF, "", ""},
      {C, "-wpar", "warning", 1, "", ""}, {C, "-w- -wpar", "warning", 2, "", ""},
      {C, "-wabcd", "warnings", 0x3FFFF, "", "1 Argument \"wabcd\" ignored."},
      {C, "-w-rpt", "warnings", 0x3FFFF, "", "1 Argument \"w-rpt\" ignored."},
      {C, "-Hu", "pch", 0, ".", ""}, {C, "-H=x.csm", "pch", 0, ".", "1 Argument \"H=x.csm\" ignored."},
      {C, "-Hu -H-", "pch", 0, "", ""}, {C, "-H", "pch", 0, "", "1 Argument \"H\" ignored."},
      {C, "-eapp.exe", "object", 0, "app.exe", ""}, {C, "-oout\\a.obj", "object", 0, "out\\a.obj", ""},
      {C, "-nobj", "objdir", 0, "obj", ""},
      {C, "-b -c -R", "source", 0, "", ""}, {C, "-V", "source", 0, "", ""},
      {C, "-mt", "model", 0, "", ""}, {C, "-ms", "model", 100, "", ""}, {C, "-mm", "model", 200, "", ""},
      {C, "-mc", "model", 300, "", ""}, {C, "-ml", "model", 400, "", ""}, {C, "-mh", "model", 400, "", "1 Argument \"mh\" ignored."},
      {C, "-mt!", "model", 1, "", ""}, {C, "-ms!", "model", 101, "", ""}, {C, "-mm!", "model", 201, "", ""},
      {C, "-ms! -Fs", "model", 100, "", ""},
      {C, "-M", "link", 0x40008, "", ""},
      {C, "-W", "prolog", 259, "", ""}, {C, "-WC-", "prolog", 259, "", ""}, {C, "-WC", "prolog", 258, "", ""},
      {C, "-WE", "prolog", 256, "", ""}, {C, "-WS", "prolog", 10259, "", ""}, {C, "-WSE", "prolog", 258, "", ""},
      {C, "-WD", "prolog", 110135, "", ""}, {C, "-WDE", "prolog", 100134, "", ""}, {C, "-WCD", "prolog", 135, "", ""},
      {C, "-WCDE", "prolog", 134, "", ""}, {C, "-tWD", "prolog", 110135, "", ""}, {C, "-tW", "prolog", 259, "", ""},
      {C, "-WM", "prolog", 550000, "", "1 Argument \"WM\" ignored."},
      {C, "-W-", "prolog", 550000, "", "1 Argument \"W-\" ignored."}, {C, "-tDe", "prolog", 550000, "", "1 Argument \"tDe\" ignored."},
      {C, "-l-v", "link", 1, "", ""}, {C, "-l-Tpd", "link", 0, "", "1 Argument \"Tpd\" ignored."},
      {L, "-v", "link", 1, "", ""}, {L, "-c", "link", 0x40, "", ""}, {L, "-C", "link", 0x40, "", ""},
      {L, "-l", "link", 0xA, "", ""}, {L, "-s", "link", 8, "", ""}, {L, "-s", "link2", 4, "", ""},
      {L, "-m", "link", 0x40008, "", ""}, {L, "-M", "link", 0x40008, "", ""}, {L, "-Gm", "link", 0x40008, "", ""},
      {L, "-m -x", "link", 0x40000, "", ""}, {L, "-P", "link", 0x100, "", ""}, {L, "-P -P-", "link", 0, "", ""},
      {L, "-d", "link2", 0x200, "", ""}, {L, "-wdup", "link2", 0x200, "", ""}, {L, "-wsrf", "link2", 0x400, "", ""},
      {L, "-P=8192", "pack", 0, "8192", ""}, {L, "-P=123456", "pack", 0, "65530", "2 Input string too long"},
      {L, "-A=512", "alignText", 0, "512", ""}, {L, "-A:16", "alignText", 0, "16", ""},
      {L, "-S:1000", "alignText", 0, "0x1000", ""}, {L, "-B:400000", "base", 0, "0x400000", ""},
      {L, "-LC:\\BC5\\LIB", "lib", 0, "C:\\BC5\\LIB", ""},
      {L, "-Tpe -aa -n -ye -yx+", "link", 0, "", ""}, {L, "-Tpd", "link", 0, "", "1 Argument \"Tpd\" ignored."},
      {L, "-ap", "link", 0, "", "1 Argument \"ap\" ignored."}, {L, "-Tde", "link", 0, "", "1 Argument \"Tde\" ignored."},
      {L, "-Rk", "link2", 0, "", ""}, {L, "-V4.0", "link", 0, "", "1 Argument \"V4.0\" ignored."},
      {R, "-k", "link2", 0, "", ""}, {R, "-t -30 -31", "link2", 0, "", ""},
      {B, "-C", "libFlags", 1, "", ""}, {B, "-P32", "page", 32, "", ""}, {B, "-P0", "page", 16, "", ""},
      {RC, "-dWIN32;X=1", "rcdefines", 0, "WIN32; X=1", ""}, {RC, "-d \"Y=2\"", "rcdefines", 0, "Y=2", ""},
      {RC, "-iinc", "include", 0, "inc", ""}, {RC, "-v", "rcFlags", 7, "", ""}, {RC, "-31", "rcTarget", 0, "", ""},
      {RC, "-FO$@ -w32 -t -nologo", "rcFlags", 0xF, "", ""}, {RC, "-x", "rcFlags", 0xF, "", "1 Argument \"x\" ignored."},
  };
  // Options are reset and the host is new for each case, so neither a value nor a message can come
  // from the case before.
  for (const Case& c : cases) {
    Reset();
    if (std::string(c.text) == "-Ff=512") roster::Options().current->opt.codeGen.dataThreshold = 0;
    Recorder host;
    // The result of the reading is not checked here; the case is judged by its field and its
    // messages.
    bclink::Read(host, c.table, c.text);
    const tagOPTION_SET& s = *roster::Options().current;
    long v = Field(s, c.field);
    // Decides which of the two expected values counts.
    if (v == -999) {
      EXPECT_EQ(Text(s, c.field), c.text2) << c.text;
    } else {
      EXPECT_EQ(v, c.value) << c.text << " " << c.field;
    }
    // No message counts as an empty text, so a case with "" also fails when something unexpected
    // is reported.
    EXPECT_EQ(host.messages.empty() ? std::string() : host.messages[0], c.message) << c.text;
    // A value error is followed by the warning that the switch is ignored.
    if (c.message[0] == '2') {
      // The text without its dash must be the switch named in the warning. This works because a
      // case that expects an error holds a single switch, such as "-P=123456".
      EXPECT_EQ(host.messages.back(), "1 Argument \"" + std::string(c.text + 1) + "\" ignored.");
    }
    // An error may bring one warning with it, other cases get one message at the most; a second
    // report of the same switch fails here.
    EXPECT_LE(host.messages.size(), c.message[0] == '2' ? 2u : 1u) << c.text;
  }
}

// The host is set up as for the switches of one source file: opt and var point to copies and
// fileLevel is on. Switches that are not allowed there are reported but do not make the reading
// fail.
TEST(BorlandTables, FileLevelModeWritesTheSnapshotAndRefusesTheRest) {
  Reset();
  tagOPTION_SET& cur = *roster::Options().current;
  // Copied before the reading, so later differences between the copy and the current set come from
  // the switches.
  tagALL_OPT snap = cur.opt;
  tagALL_VAROPT snapVar = cur.var;
  Recorder host;
  host.opt = &snap;
  host.var = &snapVar;
  host.fileLevel = true;
  EXPECT_TRUE(bclink::Read(host, C, "-a1 -ml -W -lv -v -DONE"));
  EXPECT_EQ(snap.codeGen.structAlign, 0);
  // Still the number Reset wrote, so the refused "-ml" did not reach the project's options.
  EXPECT_EQ(cur.opt.model.memoryModel, 11);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"1 File-level option \"ml\" ignored.", "1 File-level option \"W\" ignored.",
                                                     "1 File-level option \"lv\" ignored."}));
  // -v writes the project's debug fields directly, its optimisation part the snapshot.
  EXPECT_EQ(cur.opt.debug.debugInfo, 2);
  // The define that "-v" brings goes to the project as well, while the one from "-D" goes to the
  // copy and is checked below.
  EXPECT_STREQ(cur.var.Text(varopt::kDefines), "_DEBUG=1");
  EXPECT_TRUE(snap.optimize.optimizeFlags & 0x2000u);
  // The project's optimisation flags must stay as they were, since the same bit was just found in
  // the copy.
  EXPECT_FALSE(cur.opt.optimize.optimizeFlags & 0x2000u);
  // The text is exactly "ONE", so _DEBUG was not added to the copy.
  EXPECT_STREQ(snapVar.Text(varopt::kDefines), "ONE");
}

TEST(BorlandTables, MacroReferencesAndTheDepthLimit) {
  Reset();
  Recorder host;
  // B is named inside the value of A, so its switch is found at the second level of references.
  host.macros["A"] = "-a2 $(B)";
  host.macros["B"] = "-K";
  host.macros["SELF"] = "$(SELF)";
  // An undefined macro is skipped without a message.
  EXPECT_TRUE(bclink::Read(host, C, "$(A) $(NOTDEFINED)"));
  EXPECT_TRUE(host.messages.empty());
  // "-a2" stands directly in A and gives 1 here; the next check is for "-K", which is reached
  // through B.
  EXPECT_EQ(roster::Options().current->opt.codeGen.structAlign, 1);
  EXPECT_EQ(roster::Options().current->opt.source.charBehavior, 1);
  // A macro naming itself fails after 64 levels, reported once; a later word is still read.
  EXPECT_FALSE(bclink::Read(host, C, "$(SELF) -a4"));
  // One message for the whole chain of references, although each level has to return through the
  // one above it.
  EXPECT_EQ(host.messages, (std::vector<std::string>{"2 Macros nested too deeply. The limit is 64."}));
  // "-a4" gives 3, which replaces the 1 from "-a2" and proves that the words after the failed
  // macro were read.
  EXPECT_EQ(roster::Options().current->opt.codeGen.structAlign, 3);
  // A plain word: no word rule in the compiler table.
  host.messages.clear();
  EXPECT_TRUE(bclink::Read(host, C, "hello.cpp"));
  // Reported with "Name", not "Argument", as the word has no dash; the reading still succeeds.
  EXPECT_EQ(host.messages, (std::vector<std::string>{"1 Name \"hello.cpp\" ignored."}));
  // A library word over 384 characters fails the reading.
  host.messages.clear();
  // One character over the limit of 384, the shortest word that must fail.
  EXPECT_FALSE(bclink::Read(host, L, std::string(385, 'x')));
  // The first 25 characters reach just past the opening bracket, so the test does not depend on
  // what the message puts inside it.
  EXPECT_EQ(host.messages.back().substr(0, 25), "2 Library name overflow (");
}

TEST(BorlandTables, LibraryAndWarningNames) {
  // The count is asserted, because the index checks and the loop below rely on it.
  ASSERT_EQ(bclink::OwnLibraryCount(), 113);
  EXPECT_STREQ(bclink::OwnLibrary(0), "BIDSC");
  EXPECT_STREQ(bclink::OwnLibrary(112), "BOLEUI32");
  for (int i = 0; i < 113; ++i) EXPECT_TRUE(bclink::IsOwnLibrary(bclink::OwnLibrary(i))) << i;
  // The lookup has to accept lower case, mixed case and a name with an extension, not just the
  // spelling in the table.
  EXPECT_TRUE(bclink::IsOwnLibrary("import32"));
  EXPECT_TRUE(bclink::IsOwnLibrary("Cw32"));
  EXPECT_TRUE(bclink::IsOwnLibrary("c0w32.obj"));
  EXPECT_FALSE(bclink::IsOwnLibrary("mylib"));
  // Together with the names at the start, middle and end, the count shows whether an entry was
  // inserted or lost.
  ASSERT_EQ(bclink::WarningNameCount(), 57);
  EXPECT_STREQ(bclink::WarningName(0), "rpt");
  EXPECT_STREQ(bclink::WarningName(33), "ncf");
  EXPECT_STREQ(bclink::WarningName(56), "msg");
  // Every name with a bit switches exactly that bit; the others are not carried over.
  const std::map<std::string, int> bits = {
      {"obi", 3}, {"ofp", 8}, {"pre", 8}, {"nci", 8}, {"eas", 8}, {"hid", 8}, {"ncf", 8}, {"ibc", 8}, {"dsz", 8},
      {"nst", 10}, {"hch", 10}, {"mpc", 10}, {"mpd", 10}, {"ntd", 10}, {"inl", 10}, {"lin", 10}, {"lvc", 1},
      {"pia", 1}, {"def", 11}, {"nod", 5}, {"pro", 5}, {"rvl", 5}, {"amb", 5}, {"ccc", 5}, {"aus", 5},
      {"par", 16}, {"use", 16}, {"stv", 16}, {"rch", 16}, {"eff", 16}, {"asm", 16}, {"ill", 16}};
  for (int i = 0; i < 57; ++i) {
    // The mask must be full again for each name, or the bits cleared by earlier names would add
    // up.
    Reset();
    Recorder host;
    std::string name = bclink::WarningName(i);
    bclink::Read(host, C, "-w-" + name);
    auto it = bits.find(name);
    // Several names share a bit: "par" and "use" both clear bit 16, so 0x3FFFF becomes 0x2FFFF for
    // either. A name without an entry, such as "rpt", must leave the mask full.
    uint32_t expected = it == bits.end() ? 0x3FFFFu : (0x3FFFFu & ~(1u << it->second));
    EXPECT_EQ(roster::Options().current->opt.warningMask, expected) << name;
    // A name that has a bit is taken silently, and one without must give exactly one message.
    EXPECT_EQ(host.messages.size(), it == bits.end() ? 1u : 0u) << name;
  }
}

}  // namespace bctables_test
