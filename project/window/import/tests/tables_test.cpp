// The switch tables walked key by key in table order: the row each switch meets first and the
// option field it changes; the library-name table with every name's class.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "linktables.h"
#include "roster.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace tables_test {

// Runs switch texts through the import tables and checks the row that Match picks, the option
// field that RunTable changes, and the messages and libraries it hands to the host. Recorder plays
// that host and keeps what it is told. The options under roster::Options().current are shared by
// the tests, so those that run switches call SETPROJECTOPTIONS first. A row pointer and its count
// must come from the same getter call.
struct Recorder : mslink::Host {
  std::vector<std::string> messages, libraries;
  // Kind and text go into one string, so a single comparison such as "2 Unexpected character.
  // Argument unknown" checks both.
  void Report(int kind, const std::string& text) override { messages.push_back(std::to_string(kind) + " " + text); }
  bool ExpandText(const std::string& text, std::string& out) override { out = text; return true; }
  bool AddLibrary(const std::string& name) override { libraries.push_back(name); return true; }
};

std::vector<std::string> Keys(const mslink::Row* rows, int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back(rows[i].key);
  return keys;
}

// Row order matters because a switch can fit more than one row: "FIx.h" fits F, which takes
// following text, and never reaches FI at the end. Order alone does not decide, though: O stands
// before Oy, yet "Oy-" meets Oy, so the O row must refuse following text.
TEST(ImportTables, CompilerKeysInTableOrderAndFirstMatch) {
  int n = 0;
  const mslink::Row* rows = mslink::Compiler(&n);
  const char* expected =
      "AS AC AM AL AH AT O1 O2 Oa Ob0 Ob1 Ob2 Oc Od Oe Of Og Oi Ol On Oo Op Oq Or Os Ot Ov OV Ow Ox Oz O Oy G0 G1 G2 G3 GA "
      "GD GE Gq Gc Gd Ge Gf Gs Gn Gp Gr Gt GW Gw Gx Gy Zr G4 G5 GB Gz Gh GX GF GR Gi Gm Fa FA Fc Fd Fe Fl Fm Fo Fr Fp FR Fs "
      "vd0 vd1 vmb vmg vmm vms vmv Z7 Za Zd Ze Zg Zi Zl Zp16 Zp1 Zp2 Zp4 Zp8 Zs FPa FPc87 FPc FPi87 FPi Sl Sp St Ss MA Ta "
      "batch Bm Yc Yd Yu YX nologo Mq ND NM NQ NT NV Tc Tp WX Zn V W w c H J f Lr link Ln Ld Lw F MD ML MLd MT LD MDd MLd "
      "MTd LDd EP E C D I P U u X FI";
  std::string got;
  for (const std::string& k : Keys(rows, n)) got += (got.empty() ? "" : " ") + k;
  EXPECT_EQ(got, expected);
  EXPECT_EQ(n, 157);
  // First match wins: the two-letter O rows before O, Zp16 before Zp1, WX before W, the first MLd.
  const struct { const char* sw; const char* key; } firsts[] = {
      {"Zp16", "Zp16"}, {"Zp1", "Zp1"}, {"O", "O"}, {"Ox", "Ox"}, {"WX", "WX"}, {"W3", "W"}, {"MLd", "MLd"},
      {"AMw", "AM"}, {"Oy-", "Oy"}, {"FIx.h", "F"}, {"DWIN32", "D"}, {"linkx", "link"}, {"Ob2", "Ob2"},
  };
  for (const auto& f : firsts) {
    const mslink::Row* r = mslink::Match(rows, n, f.sw);
    ASSERT_NE(r, nullptr) << f.sw;
    EXPECT_STREQ(r->key, f.key) << f.sw;
  }
  int firstMLd = -1, lastMLd = -1;
  // The first hit fills firstMLd and later hits fill lastMLd, since the conditional picks the
  // variable to assign. With a single MLd row lastMLd would stay -1 and the next assertion would
  // fail.
  for (int i = 0; i < n; ++i)
    if (std::strcmp(rows[i].key, "MLd") == 0) (firstMLd < 0 ? firstMLd : lastMLd) = i;
  ASSERT_GT(lastMLd, firstMLd);
  // Both rows have the same key text, so their addresses are compared to tell which was picked.
  EXPECT_EQ(mslink::Match(rows, n, "MLd"), &rows[firstMLd]);
  EXPECT_EQ(mslink::Match(rows, n, "Zq"), nullptr);
}

TEST(ImportTables, LinkerAndLibrarianKeysInTableOrder) {
  int n = 0;
  const mslink::Row* rows = mslink::Linker32(&n);
  std::string got;
  for (const std::string& k : Keys(rows, n)) got += (got.empty() ? "" : " ") + k;
  EXPECT_EQ(got,
            "? ALIGN: BASE: COMMENT: DEBUG DEBUGTYPE: DEF: DEFAULTLIB: DLL ENTRY: EXETYPE: EXPORT: FIXED FORCE HEAP: "
            "IMPLIB: INCLUDE: INCREMENTAL: MAC: MACDATA: MACHINE: MACRES: MAP NODEFAULTLIB NOENTRY NOLOGO OPT: ORDER: "
            "OUT: PDB: PROFILE RELEASE SECTION: STACK: STUB: SUBSYSTEM: VERBOSE VERSION: VXD WARN");
  // DEBUG stands before DEBUGTYPE: but does not take "debugtype:cv", while MAP does take the
  // longer "MAPINFO:x". The std::string operand makes this a comparison of text and not of
  // pointers.
  EXPECT_EQ(mslink::Match(rows, n, "debugtype:cv")->key, std::string("DEBUGTYPE:"));
  EXPECT_EQ(mslink::Match(rows, n, "debug")->key, std::string("DEBUG"));
  EXPECT_EQ(mslink::Match(rows, n, "MAPINFO:x")->key, std::string("MAP"));
  rows = mslink::Librarian32(&n);
  got.clear();
  for (const std::string& k : Keys(rows, n)) got += (got.empty() ? "" : " ") + k;
  EXPECT_EQ(got, "? DEBUGTYPE: DEF: EXPORT: EXTRACT: INCLUDE: LIST MACHINE: NAME: NOLOGO OUT: REMOVE: SUBSYSTEM: VERBOSE");
  EXPECT_EQ(mslink::Match(rows, n, "nologo"), nullptr);  // the librarian's keys keep their case
}

TEST(ImportTables, LibraryNamesWithTheirClasses) {
  ASSERT_EQ(mslink::LibraryTableSize(), 120);
  int counts[14] = {};
  for (int i = 0; i < 120; ++i) {
    // Starting at -1 makes a class that was not filled in fail the range check. The two assertions
    // also keep cls inside the 14 counters before it is used as an index.
    int cls = -1;
    const char* name = mslink::LibraryName(i, &cls);
    ASSERT_GE(cls, 0);
    ASSERT_LT(cls, 14);
    ++counts[cls];
    // Looking the name up again must give its own row's class, so a name listed twice with
    // different classes would fail.
    EXPECT_EQ(mslink::LibraryClass(name), cls) << name;
  }
  // The counts add up to the 120 rows: 75 + 0 + 4 + 13 + 3 + 1, then four times 4 and four times
  // 2. Class 1 has no rows; it is the answer for a name the table does not hold, as "mylib" shows
  // below.
  const int expected[14] = {75, 0, 4, 13, 3, 1, 4, 4, 4, 4, 2, 2, 2, 2};
  for (int c = 0; c < 14; ++c) EXPECT_EQ(counts[c], expected[c]) << "class " << c;
  EXPECT_EQ(mslink::LibraryClass("kernel32"), 0);
  EXPECT_EQ(mslink::LibraryClass("mylib"), 1);
}

struct SwitchCase {
  const char* text;
  const char* field;
  long value;
  const char* message;  // the one message expected, or ""
};

// Flag words are read whole, so an expected value also covers bits that must stay clear. An
// unknown name gives -1, which no case expects, so a misspelt field name fails.
long Field(const tagALL_OPT& o, const std::string& f) {
  if (f == "model") return o.model.memoryModel;
  if (f == "modelFlags") return static_cast<long>(o.model.modelFlags);
  if (f == "optimize") return o.optimize.optimizeMode;
  if (f == "cpu") return o.codeGen.targetCpu;
  if (f == "align") return o.codeGen.structAlign;
  if (f == "debugInfo") return o.debug.debugInfo;
  if (f == "warning") return o.output.warningMode;
  if (f == "link") return static_cast<long>(o.link.linkFlags);
  if (f == "link2") return static_cast<long>(o.link.linkFlags2);
  if (f == "type") return o.targetType;
  return -1;
}

TEST(ImportTables, SwitchesChangeTheirOptionFields) {
  // A switch can be rejected in part: "/ASq" still sets the model to 1 while the q is reported
  // with kind 2. Ignored switches are reported with kind 1.
  const SwitchCase cases[] = {
      {"/AS", "model", 1, ""}, {"/AL", "model", 4, ""}, {"/AT", "model", 0, ""}, {"/ACw", "modelFlags", 1, ""},
      {"/ASq", "model", 1, "2 Unexpected character. Argument unknown"},
      {"/AH", "model", 4, "1 Argument \"AH\" ignored."},
      {"/Od", "optimize", 0, ""}, {"/O1", "optimize", 3, ""}, {"/O2", "optimize", 4, ""}, {"/Ox", "optimize", 1, ""},
      {"/G3", "cpu", 2, ""}, {"/G5", "cpu", 4, ""}, {"/G1", "cpu", 0, "1 Argument \"G1\" ignored."},
      {"/Zp1", "align", 0, ""}, {"/Zp8", "align", 3, ""}, {"/Zp16", "align", 2, "1 Argument \"Zp16\" ignored."},
      {"/Zd", "debugInfo", 1, ""}, {"/Z7", "debugInfo", 3, ""}, {"/Zi", "debugInfo", 4, ""},
      {"/W4", "warning", 4, ""}, {"/W", "warning", 1, ""}, {"/w", "warning", 0, ""},
      {"/W9", "warning", 3, "1 Argument \"W9\" ignored."}, {"/WX", "warning", 3, "1 Argument \"WX\" ignored."},
      {"/MLd", "warning", 3, "1 Argument \"MLd\" ignored."},
  };
  for (const SwitchCase& c : cases) {
    SETPROJECTOPTIONS(2, 1);
    Recorder host;
    int n = 0;
    const mslink::Row* rows = mslink::Compiler(&n);
    // Known starting values make both outcomes visible: "/Zp1" moves align from 2 to 0, while the
    // ignored "/Zp16" must leave 2. In the same way "/W4" moves the warning level from 3 to 4 and
    // "/W9" leaves 3.
    roster::Options().current->opt.codeGen.structAlign = 2;
    roster::Options().current->opt.output.warningMode = 3;
    mslink::RunTable(host, rows, n, c.text, false);
    EXPECT_EQ(Field(roster::Options().current->opt, c.field), c.value) << c.text;
    std::string msg = host.messages.empty() ? "" : host.messages[0];
    EXPECT_EQ(msg, c.message) << c.text;
    // The comparison above reads the first message alone, so a second report has to be caught
    // here.
    EXPECT_LE(host.messages.size(), 1u) << c.text;
  }
}

TEST(ImportTables, LinkerSwitchesAndLibraryWords) {
  SETPROJECTOPTIONS(2, 1);
  Recorder host;
  int n = 0;
  const mslink::Row* rows = mslink::Linker32(&n);
  // Two of the five library words reach AddLibrary: mylib gains ".lib" and advapi32.lib goes
  // through as written. The word ole32.lib shows up as bit 2 of libraryFlags instead.
  EXPECT_TRUE(mslink::RunTable(host, rows, n, "kernel32.lib user32.lib mylib advapi32.lib ole32.lib /subsystem:windows,4.0", true));
  EXPECT_EQ(host.libraries, (std::vector<std::string>{"mylib.lib", "advapi32.lib"}));
  EXPECT_EQ(roster::Options().current->opt.targetType, 16);
  EXPECT_TRUE(roster::Options().current->opt.libraryFlags & 4u);  // OLE libraries
  // The host is kept across these runs, so the checks read back(), the latest message. A value or
  // switch that is not supported makes RunTable answer false.
  EXPECT_FALSE(mslink::RunTable(host, rows, n, "/MACHINE:MIPS", true));
  EXPECT_EQ(host.messages.back(), "2 Invalid MACHINE (\"MIPS\") specified. Only IX86 and I386 supported.");
  EXPECT_FALSE(mslink::RunTable(host, rows, n, "/mac:bundle", true));
  EXPECT_EQ(host.messages.back(), "2 Macintosh switches (\"mac:bundle\") not supported.");
  EXPECT_FALSE(mslink::RunTable(host, rows, n, std::string(4000, 'x'), true));
  // The first 25 characters end with the opening bracket; what follows it is left out of the
  // comparison.
  EXPECT_EQ(host.messages.back().substr(0, 25), "2 Library name overflow (");
  // A subsystem below version 4 leaves the type alone.
  SETPROJECTOPTIONS(2, 1);
  EXPECT_TRUE(mslink::RunTable(host, rows, n, "/subsystem:console,3.10 /WARN2 /fixed", true));
  EXPECT_EQ(roster::Options().current->opt.targetType, 2);
  // Comparing with 6u demands both bit 1 and bit 2; a plain truth test would pass with one of
  // them.
  EXPECT_EQ(roster::Options().current->opt.link.linkFlags2 & 6u, 6u);
  EXPECT_TRUE(roster::Options().current->opt.link.linkFlags & (1u << 15));
}

std::string Joined(const mslink::Row* rows, int n) {
  std::string got;
  for (const std::string& k : Keys(rows, n)) got += (got.empty() ? "" : " ") + k;
  return got;
}

// Case counts in the linker and librarian tables here, where "map" and "ignorecase" find nothing,
// but not in the resource table, which takes "R" and "nologo".
TEST(ImportTables, OldLayoutLinkerLibrarianAndResourceKeysInTableOrder) {
  int n = 0;
  const mslink::Row* rows = mslink::Linker16(&n);
  EXPECT_EQ(n, 43);
  EXPECT_EQ(Joined(rows, n),
            "? ALIGN BATCH CO CPARMAXALLOC DOSSEG DSALLOC DYNAMIC EXEPACK FARCALL HELP HIGH INFO LINE MAP MAP:ADDRESS "
            "MAP:FULL NOD NOE NOFARCALL NOG NOI NOL NONNULLS NOPACKC NOPACKF NOFREEMEM OLDOVERLAY ONERROR:NOEXE ON:N OV "
            "PACKC PACKD PACKF PAUSE PCODE PMTYPE PM Q SEG STACK TINY W");
  // First match wins; the keys keep their case.
  const struct { const char* sw; const char* key; } firsts[] = {
      {"CODEVIEW", "CO"}, {"MAP:FULL", "MAP:FULL"}, {"MAP:ADDRESS", "MAP:ADDRESS"}, {"NODEFAULTLIBRARYSEARCH", "NOD"},
      {"NOFARCALLTRANSLATION", "NOFARCALL"}, {"NOIGNORECASE", "NOI"}, {"NOLOGO", "NOL"}, {"NONNULLSDOSSEG", "NONNULLS"},
      {"PMTYPE", "PMTYPE"}, {"PMTYPE:PM", "PM"}, {"STACK:8192", "STACK"}, {"WARNFIXUP", "W"}, {"ALIGN:16", "ALIGN"},
      {"ON:N", "ON:N"}, {"ONERROR:NOEXE", "ONERROR:NOEXE"},
  };
  // "PMTYPE" alone meets its own row, but "PMTYPE:PM" falls through to the later PM row, which
  // takes following text. MAP refuses following text, which leaves "MAP:FULL" to the row of that
  // name and "MAP:X" without a row.
  for (const auto& f : firsts) {
    const mslink::Row* r = mslink::Match(rows, n, f.sw);
    ASSERT_NE(r, nullptr) << f.sw;
    EXPECT_STREQ(r->key, f.key) << f.sw;
  }
  EXPECT_EQ(mslink::Match(rows, n, "map"), nullptr);
  EXPECT_EQ(mslink::Match(rows, n, "MAP:X"), nullptr);
  EXPECT_EQ(mslink::Match(rows, n, "ONERROR"), nullptr);

  rows = mslink::Librarian16(&n);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(Joined(rows, n), "? BATCH HELP IGNORECASE NOE NOI NOL PAGESIZE");
  EXPECT_STREQ(mslink::Match(rows, n, "NOIGNORECASE")->key, "NOI");
  EXPECT_STREQ(mslink::Match(rows, n, "PAGESIZE:32")->key, "PAGESIZE");
  EXPECT_EQ(mslink::Match(rows, n, "ignorecase"), nullptr);

  rows = mslink::Resource(&n);
  EXPECT_EQ(n, 17);
  EXPECT_EQ(Joined(rows, n), "r l e m p t k 31 30 v d fo fe i x z NOLOGO");
  EXPECT_STREQ(mslink::Match(rows, n, "R")->key, "r");
  EXPECT_STREQ(mslink::Match(rows, n, "FOx.res")->key, "fo");
  EXPECT_STREQ(mslink::Match(rows, n, "DWIN=1")->key, "d");
  EXPECT_STREQ(mslink::Match(rows, n, "nologo")->key, "NOLOGO");
  // No row has the key 3, so a number other than 31 or 30 is not caught by a shorter key.
  EXPECT_EQ(mslink::Match(rows, n, "32"), nullptr);
}

TEST(ImportTables, OldLayoutSwitchesChangeTheirOptionFields) {
  struct Case {
    const char* text;
    int table;  // 0 segmented linker, 1 segmented librarian, 2 resource compiler
    const char* field;
    long value;
    const char* message;
  };
  // A text may hold two switches, and the later one can undo the earlier: "/PACKC /NOPACKC" sets
  // bit 8 (256) and clears it again, giving 0. "/MAP:FULL" gives 8 + 262144 = 262152, and
  // "/PAGESIZE:0" leaves the starting 16.
  const Case cases[] = {
      {"/CO", 0, "link", 1, ""}, {"/LINENUMBERS", 0, "link", 2, ""}, {"/MAP", 0, "link", 8, ""},
      {"/MAP:ADDRESS", 0, "link", 8, ""}, {"/MAP:FULL", 0, "link", 8 | (1 << 18), ""},
      {"/NOD", 0, "link", 1 << 5, ""}, {"/NOI", 0, "link", 1 << 6, ""}, {"/FARCALLTRANSLATION", 0, "link", 1 << 7, ""},
      {"/PACKC", 0, "link", 1 << 8, ""}, {"/PACKD", 0, "link", 1 << 9, ""}, {"/DOSSEG", 0, "link", 1 << 10, ""},
      {"/NONNULLS", 0, "link", 1 << 11, ""}, {"/FARCALL /NOFARCALL", 0, "link", 0, "1 Argument \"NOFARCALL\" ignored."},
      {"/PACKC /NOPACKC", 0, "link", 0, ""}, {"/EXEPACK", 0, "link2", 1 << 3, ""}, {"/PACKF", 0, "link2", 1 << 5, ""},
      {"/PACKF /NOPACKF", 0, "link2", 0, ""}, {"/ONERROR:NOEXE", 0, "link2", 1 << 1, ""}, {"/ON:N", 0, "link2", 1 << 1, ""},
      {"/W", 0, "link2", 1 << 10, ""}, {"/NOLOGO", 0, "link", 0, ""}, {"/BATCH", 0, "link", 0, "1 Argument \"BATCH\" ignored."},
      {"/map", 0, "link", 0, "1 Argument \"map\" ignored."},
      {"/IGNORECASE", 1, "libFlags", 2, ""}, {"/IGNORECASE /NOI", 1, "libFlags", 0, ""},
      {"/PAGESIZE:64", 1, "pageSize", 64, ""}, {"/PAGESIZE:0", 1, "pageSize", 16, ""}, {"/NOL", 1, "libFlags", 0, ""},
      {"/NOE", 1, "libFlags", 0, "1 Argument \"NOE\" ignored."},
      {"/31", 2, "rcTarget", 0, ""}, {"-30", 2, "rcTarget", 0, ""}, {"/V", 2, "rcFlags", 0, ""}, {"/t", 2, "rcFlags", 8, ""},
      {"/fox.res /nologo", 2, "rcFlags", 8, ""}, {"/e", 2, "rcFlags", 8, "1 Argument \"e\" ignored."},
      {"/l", 2, "rcFlags", 8, "1 Argument \"l\" ignored."},
  };
  for (const Case& c : cases) {
    SETPROJECTOPTIONS(0, 1);
    // Taken after SETPROJECTOPTIONS in each round, so the reference belongs to the options that
    // are current for this case.
    tagALL_OPT& o = roster::Options().current->opt;
    // Zeroed link and library flags let a case name the whole expected word. The resource fields
    // start non-zero so that clearing shows: "/31" takes rcTarget from 1 to 0 and "/V" takes
    // rcFlags from 8 to 0, while "/t" must keep 8.
    o.link.linkFlags = 0;
    o.link.linkFlags2 = 0;
    o.lib.libFlags = 0;
    o.lib.libPageSize = 16;
    o.rc.rcTarget = 1;
    o.rc.rcFlags = 8;
    Recorder host;
    int n = 0;
    const mslink::Row* rows = c.table == 0 ? mslink::Linker16(&n) : c.table == 1 ? mslink::Librarian16(&n) : mslink::Resource(&n);
    // The last argument is true for the linker and librarian tables and false for the resource
    // table. An ignored switch still answers true, so it is recognised by its message.
    EXPECT_TRUE(mslink::RunTable(host, rows, n, c.text, c.table < 2)) << c.text;
    std::string f = c.field;
    // Names that are not listed fall through to rcFlags, so a case with a new field name needs its
    // own branch here.
    long got = f == "link" ? static_cast<long>(o.link.linkFlags) : f == "link2" ? static_cast<long>(o.link.linkFlags2)
               : f == "libFlags" ? static_cast<long>(o.lib.libFlags) : f == "pageSize" ? static_cast<long>(o.lib.libPageSize)
               : f == "rcTarget" ? static_cast<long>(o.rc.rcTarget) : static_cast<long>(o.rc.rcFlags);
    EXPECT_EQ(got, c.value) << c.text;
    std::string msg = host.messages.empty() ? "" : host.messages[0];
    EXPECT_EQ(msg, c.message) << c.text;
    EXPECT_LE(host.messages.size(), 1u) << c.text;
  }
  // Texts after the colon; library words through the library-name rule.
  SETPROJECTOPTIONS(0, 1);
  Recorder host;
  int n = 0;
  const mslink::Row* rows = mslink::Linker16(&n);
  // The texts after the colons are stored as characters, not numbers. Of the three library words
  // only mylib reaches AddLibrary, with ".lib" added; libw.lib and commdlg do not.
  EXPECT_TRUE(mslink::RunTable(host, rows, n, "/ALIGN:16 /STACK:8192 libw.lib mylib commdlg", true));
  EXPECT_STREQ(roster::Options().current->opt.link.segmentAlign, "16");
  EXPECT_STREQ(roster::Options().current->opt.link.stackSize, "8192");
  EXPECT_EQ(host.libraries, (std::vector<std::string>{"mylib.lib"}));
  rows = mslink::Resource(&n);
  // A define may be joined to its switch or stand as the next word; both end up in one text,
  // separated by "; ".
  EXPECT_TRUE(mslink::RunTable(host, rows, n, "/dONE /d TWO=2", false));
  EXPECT_STREQ(roster::Options().current->var.Text(varopt::kRcDefines), "ONE; TWO=2");
}

}  // namespace tables_test
