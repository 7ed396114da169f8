// Behaviour of the compiler library that golden files cannot show well: byte positions on CR LF
// and LF copies, two compiles in one process, halting, cancelling, the host's current directory,
// file-based resources built from generated files, version resources walked node by node, and
// the console driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "harness.h"

namespace compiler_test {  // the file's helpers and tests keep their names to themselves
namespace {

using kilntest::Compile;
using kilntest::Put16;
using kilntest::Put32;

std::string Lines(const std::string& trace, const std::string& prefix) {
  std::string out;
  size_t i = 0;
  while (i < trace.size()) {
    size_t e = trace.find('\n', i);
    std::string l = trace.substr(i, e - i);
    if (l.rfind(prefix, 0) == 0) out += l + "\n";
    i = e + 1;
  }
  return out;
}

// The "start-end" spans of DEFINE and RESOURCE lines, in order.
std::vector<std::pair<unsigned, unsigned>> Spans(const std::string& trace) {
  std::vector<std::pair<unsigned, unsigned>> v;
  size_t i = 0;
  while (i < trace.size()) {
    size_t e = trace.find('\n', i);
    std::string l = trace.substr(i, e - i);
    i = e + 1;
    size_t at = l.rfind("DEFINE", 0) == 0 ? l.find('|', l.find('|') + 1) : l.find("pos=");
    if (l.rfind("DEFINE", 0) != 0 && l.rfind("RESOURCE", 0) != 0) continue;
    if (at == std::string::npos) continue;
    at += l[at] == '|' ? 1 : 4;
    size_t dash = l.find('-', at);
    v.emplace_back(std::stoul(l.substr(at, dash - at)), std::stoul(l.substr(dash + 1)));
  }
  return v;
}

const char kScript[] =
    "#define IDD_A 100\n"
    "#define IDC_X 5\n"
    "\n"
    "IDD_A DIALOG 0, 0, 10, 10\n"
    "CAPTION \"A\"\n"
    "BEGIN\n"
    "  LTEXT \"t\", IDC_X, 1, 1, 5, 5\n"
    "END\n"
    "; comment\n"
    "1 MENU\n"
    "BEGIN\n"
    "  MENUITEM \"x\", 7\n"
    "END\n";

std::string Crlf(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

TEST(KilnPositions, OffsetsAreExactOnCrLfAndLfCopies) {
  for (bool crlf : {false, true}) {
    pftest::TempDir dir;
    std::string text = crlf ? Crlf(kScript) : kScript;
    dir.write("t.rc", text);
    auto r = Compile(dir, "t.rc", {"-32"});
    ASSERT_EQ(0, r.code) << r.trace;
    auto spans = Spans(Lines(r.trace, "DEFINE") + Lines(r.trace, "RESOURCE"));
    ASSERT_EQ(4u, spans.size()) << r.trace;
    // Each span starts at the item's first byte and ends at its line end or after its END.
    EXPECT_EQ(text.find("#define IDD_A"), spans[0].first);
    EXPECT_EQ(text.find(crlf ? "\r\n" : "\n"), spans[0].second);
    EXPECT_EQ(text.find("#define IDC_X"), spans[1].first);
    EXPECT_EQ(text.find("IDD_A DIALOG"), spans[2].first);
    EXPECT_EQ(text.find("END") + 3, spans[2].second);
    EXPECT_EQ(text.find("1 MENU"), spans[3].first);
    EXPECT_EQ(text.rfind("END") + 3, spans[3].second);
    // Both copies give the same resources.
    static std::string first;
    if (!crlf) first = r.dump;
    else EXPECT_EQ(first, r.dump);
  }
}

TEST(KilnProcess, TwoCompilesInOneProcessGiveTheSameTraceAndBytes) {
  pftest::TempDir dir;
  dir.write("t.rc", std::string(kScript) + "STRINGTABLE BEGIN 1 \"a\" END\n#define LATE 1\n");
  auto a = Compile(dir, "t.rc", {"-32"});
  auto b = Compile(dir, "t.rc", {"-32"});
  EXPECT_EQ(0, a.code);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_EQ(a.bytes, b.bytes);
  // A compile with errors in between leaves nothing behind for the next one.
  dir.write("bad.rc", "#define LATE 2\n1 RCDATA BEGIN nope END\n#if 1\n");
  auto bad = Compile(dir, "bad.rc", {"-32"});
  EXPECT_EQ(1, bad.code);
  EXPECT_FALSE(bad.haveOutput);
  auto c = Compile(dir, "t.rc", {"-32"});
  EXPECT_EQ(a.trace, c.trace);
}

// The .RES reader on every prefix of a compiled file, in both forms: a prefix reads as well-formed
// only where it ends between resources, and a cut resource is refused with a reason.
TEST(KilnResFile, TruncatedFilesAreReadWithinTheirBytes) {
  pftest::TempDir dir;
  dir.write("t.rc", "1 RCDATA BEGIN 1, 2, \"three\" END\nNAMED TEXTRES BEGIN 4 END\nSTRINGTABLE BEGIN 7 \"s\" END\n");
  for (bool form16 : {false, true}) {
    auto r = Compile(dir, "t.rc", form16 ? std::vector<std::string>{} : std::vector<std::string>{"-32"});
    ASSERT_EQ(0, r.code);
    std::vector<resfile::Entry> whole;
    std::string error;
    ASSERT_TRUE(resfile::Parse(r.bytes, form16, whole, error)) << error;
    ASSERT_EQ(whole.size(), form16 ? 3u : 4u);  // the 32-bit form starts with its empty entry
    for (size_t n = 0; n < r.bytes.size(); ++n) {
      std::vector<unsigned char> part(r.bytes.begin(), r.bytes.begin() + static_cast<long>(n));
      std::vector<resfile::Entry> entries;
      error.clear();
      if (resfile::Parse(part, form16, entries, error)) {
        // Only the padding after the last resource may be missing.
        if (n + 3 < r.bytes.size()) {
          EXPECT_LT(entries.size(), whole.size()) << n;
        }
      } else {
        EXPECT_FALSE(error.empty()) << n;
      }
    }
  }
}

TEST(KilnProcess, HostCurrentDirectoryIsRestored) {
  pftest::TempDir dir;
  dir.mkdir("sub");
  dir.write("sub/t.rc", "1 RCDATA BEGIN 1 END\n");
  char before[4096];
  GetCurrentDirectoryA(sizeof before, before);
  auto r = Compile(dir, "sub\\t.rc", {"-32"}, {}, "sub/t.res");
  char after[4096];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_EQ(0, r.code);
  EXPECT_TRUE(r.haveOutput);
  EXPECT_STREQ(before, after);
}

TEST(KilnHalt, HaltAndCancelEndTheRunWithoutPostCompile) {
  pftest::TempDir dir;
  dir.write("t.rc", "#define A 1\n1 RCDATA BEGIN 1 END\n2 RCDATA BEGIN 2 END\n");
  struct Row {
    const char* halt;
    int cancel;
    int resources;
  } rows[] = {{"RESOURCE:1", 0, 1}, {"PRECOMPILE:1", 0, 0}, {"", 1, 0}};
  for (const Row& row : rows) {
    kilnhost::Options o;
    o.haltAt = row.halt;
    o.cancelAtProgress = row.cancel;
    auto r = Compile(dir, "t.rc", {"-32"}, o);
    EXPECT_EQ(1, r.code) << row.halt;
    EXPECT_EQ(std::string::npos, r.trace.find("POSTCOMPILE")) << r.trace;
    EXPECT_FALSE(r.haveOutput);
    int n = 0;
    for (size_t i = 0; (i = r.trace.find("RESOURCE ", i)) != std::string::npos; i++) n++;
    EXPECT_EQ(row.resources, n) << r.trace;
  }
}

std::string Bitmap(int bits, int w, int h, bool core) {
  std::string info;
  int table = bits == 24 ? 0 : (1 << bits) * (core ? 3 : 4);
  if (core) {
    Put32(info, 12), Put16(info, w), Put16(info, h), Put16(info, 1), Put16(info, bits);
  } else {
    Put32(info, 40), Put32(info, w), Put32(info, h), Put16(info, 1), Put16(info, bits), Put32(info, 0);
    Put32(info, 0), Put32(info, 0), Put32(info, 0), Put32(info, 0), Put32(info, 0);
  }
  info += std::string(table, '\x11');
  int row = 4 * ((w * bits + 31) / 32);
  for (int i = 0; i < row * h; i++) info += static_cast<char>(i * 7);
  std::string f = "BM";
  Put32(f, 14 + info.size()), Put32(f, 0), Put32(f, 14 + (core ? 12 : 40) + table);
  return f + info;
}

std::string IconFile(int type, int images) {
  std::string head, data;
  Put16(head, 0), Put16(head, type), Put16(head, images);
  unsigned offset = 6 + 16 * images;
  for (int i = 0; i < images; i++) {
    std::string dib;
    Put32(dib, 40), Put32(dib, 32), Put32(dib, 64), Put16(dib, 1), Put16(dib, 4), Put32(dib, 0);
    Put32(dib, 0), Put32(dib, 0), Put32(dib, 0), Put32(dib, 0), Put32(dib, 0);
    dib += std::string(64 + 16 * 32 / 2 * 2 + i, static_cast<char>(i + 1));
    head += static_cast<char>(32), head += static_cast<char>(32), head += static_cast<char>(16), head += '\0';
    Put16(head, type == 2 ? 3 : 1), Put16(head, type == 2 ? 4 : 4);
    Put32(head, dib.size()), Put32(head, offset + data.size());
    data += dib;
  }
  return head + data;
}

TEST(KilnFiles, BitmapsLoseOnlyTheirFileHeader) {
  pftest::TempDir dir;
  struct Row {
    int bits;
    bool core;
  } rows[] = {{1, false}, {4, false}, {8, false}, {24, false}, {1, true}, {4, true}, {8, true}, {24, true}};
  std::string script;
  int n = 1;
  for (const Row& row : rows) {
    std::string name = "b" + std::to_string(n) + ".bmp";
    dir.write(name, Bitmap(row.bits, 10, 3, row.core));
    script += std::to_string(n++) + " BITMAP " + name + "\n";
  }
  dir.write("t.rc", script);
  auto r = Compile(dir, "t.rc", {"-32"});
  ASSERT_EQ(0, r.code) << r.trace;
  std::vector<resfile::Entry> e;
  std::string err;
  ASSERT_TRUE(resfile::Parse(r.bytes, false, e, err)) << err;
  ASSERT_EQ(9u, e.size());
  for (int i = 1; i <= 8; i++) {
    std::string f = dir.read("b" + std::to_string(i) + ".bmp");
    EXPECT_EQ(f.substr(14), std::string(e[i].data.begin(), e[i].data.end())) << i;
    EXPECT_EQ(0x0030, e[i].flags);
  }
  EXPECT_NE(std::string::npos, r.trace.find("ref=$DIR\\b1.bmp"));
  // 16 bits per pixel is not a bitmap the compiler takes; a cut file is reported.
  dir.write("bad.bmp", Bitmap(8, 10, 3, false).replace(28, 1, "\x10"));
  dir.write("cut.bmp", Bitmap(8, 10, 3, false).substr(0, 100));
  dir.write("e.rc", "1 BITMAP bad.bmp\n2 BITMAP cut.bmp\n");
  auto bad = Compile(dir, "e.rc", {"-32"});
  EXPECT_NE(std::string::npos, bad.trace.find("MSG 2 37 $DIR\\e.rc:1 'bad.bmp' is not a valid Windows 3.0 or OS/2 1.x bitmap"))
      << bad.trace;
  EXPECT_NE(std::string::npos, bad.trace.find("'cut.bmp' is not a valid")) << bad.trace;
  EXPECT_FALSE(bad.haveOutput);
}

// A DIALOGEX font's optional numbers after the face: weight, italic and a character set, which
// takes the high byte of the italic word when given; without one, an italic font has character
// set 1 and a normal one 0. The word before the face name in the header, at offset 34 after the
// point size and the weight, for a dialog with no menu, class or caption.
TEST(KilnDialogs, ADialogexFontKeepsItsWeightItalicAndCharacterSet) {
  pftest::TempDir dir;
  struct Case {
    const char* font;
    unsigned weight, italicWord;
  } cases[] = {
      {"8, \"A\"", 0, 0},
      {"8, \"A\", 400", 400, 0},
      {"8, \"A\", 400, 0", 400, 0},
      {"8, \"A\", 700, 1", 700, 0x0101},
      {"8, \"A\", 400, 0, 1", 400, 0x0100},
      {"8, \"A\", 400, 0, 0x1", 400, 0x0100},
      {"8, \"A\", 700, 1, 238", 700, 0xEE01},
      {"8, \"A\", 400, 0, 0", 400, 0},
      {"8, \"A\", 400, 1, 0", 400, 0x0001},
  };
  std::string script;
  int n = 1;
  for (const Case& c : cases)
    script += std::to_string(n++) + " DIALOGEX 0, 0, 10, 10\nFONT " + c.font + "\nBEGIN\n  EDITTEXT 5, 0, 0, 10, 10\nEND\n";
  dir.write("t.rc", script);
  auto r = Compile(dir, "t.rc", {"-32"});
  ASSERT_EQ(0, r.code) << r.trace;
  std::vector<resfile::Entry> e;
  std::string err;
  ASSERT_TRUE(resfile::Parse(r.bytes, false, e, err)) << err;
  ASSERT_EQ(e.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<unsigned char>& d = e[i + 1].data;
    ASSERT_GE(d.size(), 38u) << cases[i].font;
    EXPECT_EQ(d[32] | (d[33] << 8), 8) << cases[i].font;
    EXPECT_EQ(d[34] | (d[35] << 8), static_cast<int>(cases[i].weight)) << cases[i].font;
    EXPECT_EQ(d[36] | (d[37] << 8), static_cast<int>(cases[i].italicWord)) << cases[i].font;
  }
}

// The editor reads a dialog's names as one ID name per control and, for each static icon control of
// a plain dialog, its image name after it; a control that gave none would shift every later name.
TEST(KilnDialogs, StaticIconControlsNameTheirImageAfterTheirId) {
  struct Case {
    const char* dialog;  // DIALOG or DIALOGEX
    const char* line;
    const char* names;   // the RESOURCE record's names, as the host prints them
  } cases[] = {
      {"DIALOG", "CONTROL IDI_APP, IDC_A, \"Static\", SS_ICON, 0, 0, 20, 20", "IDC_A,IDI_APP,IDC_B"},
      {"DIALOG", "CONTROL \"APP\", IDC_A, \"STATIC\", SS_ICON | 0x200, 0, 0, 20, 20", "IDC_A,APP,IDC_B"},
      {"DIALOG", "CONTROL \"\", IDC_A, \"Static\", SS_ICON, 0, 0, 20, 20", "IDC_A,,IDC_B"},
      {"DIALOG", "CONTROL 7, IDC_A, 0x82, SS_ICON, 0, 0, 20, 20", "IDC_A,,IDC_B"},
      {"DIALOG", "ICON IDI_APP, IDC_A, 0, 0, 20, 20", "IDC_A,IDI_APP,IDC_B"},
      // Not an icon: no image name.
      {"DIALOG", "CONTROL \"t\", IDC_A, \"Static\", 0x2, 0, 0, 20, 20", "IDC_A,IDC_B"},
      {"DIALOG", "CONTROL \"b\", IDC_A, \"Static\", 0xE, 0, 0, 20, 20", "IDC_A,IDC_B"},
      {"DIALOG", "CONTROL \"k\", IDC_A, \"Button\", 0x3, 0, 0, 20, 20", "IDC_A,IDC_B"},
      {"DIALOG", "CONTROL IDI_APP, IDC_A, \"MyStatic\", SS_ICON, 0, 0, 20, 20", "IDC_A,IDC_B"},
      // An extended dialog names no image, for ICON lines neither.
      {"DIALOGEX", "CONTROL IDI_APP, IDC_A, \"Static\", SS_ICON, 0, 0, 20, 20", "IDC_A,IDC_B"},
      {"DIALOGEX", "ICON IDI_APP, IDC_A, 0, 0, 20, 20", "IDC_A,IDC_B"},
  };
  for (const Case& c : cases) {
    pftest::TempDir dir;
    dir.write("t.rc", std::string("#define IDI_APP 7\n#define IDC_A 20\n#define IDC_B 21\n#define SS_ICON 0x3\n"
                                  "1 ") + c.dialog + " 0, 0, 99, 99\nBEGIN\n  " + c.line +
                          "\n  LTEXT \"t\", IDC_B, 1, 2, 3, 4\nEND\n");
    auto r = Compile(dir, "t.rc", {"-32"});
    ASSERT_EQ(0, r.code) << c.line << "\n" << r.trace;
    EXPECT_NE(std::string::npos, r.trace.find(std::string("syms=[") + c.names + "]")) << c.line << "\n" << r.trace;
  }
}

TEST(KilnFiles, IconsAndCursorsSplitIntoImagesAndAGroup) {
  pftest::TempDir dir;
  dir.write("a.ico", IconFile(1, 3));
  dir.write("c.cur", IconFile(2, 1));
  dir.write("t.rc", "APP ICON a.ico\n5 CURSOR c.cur\n");
  auto r = Compile(dir, "t.rc", {"-32"});
  ASSERT_EQ(0, r.code) << r.trace;
  std::vector<resfile::Entry> e;
  std::string err;
  ASSERT_TRUE(resfile::Parse(r.bytes, false, e, err)) << err;
  ASSERT_EQ(7u, e.size());
  EXPECT_EQ("3", e[1].type); EXPECT_EQ("1", e[1].name); EXPECT_EQ(0x1010, e[1].flags);
  EXPECT_EQ("2", e[2].name); EXPECT_EQ(0x1030, e[2].flags);
  EXPECT_EQ("14", e[4].type); EXPECT_EQ("\"APP\"", e[4].name); EXPECT_EQ(0x1030, e[4].flags);
  EXPECT_EQ(48u, e[4].data.size());
  EXPECT_EQ("1", e[5].type); EXPECT_EQ("4", e[5].name);  // the cursor continues the numbering
  EXPECT_EQ("12", e[6].type);
  const auto& g = e[6].data;
  ASSERT_EQ(20u, g.size());
  EXPECT_EQ(0x20, g[6]); EXPECT_EQ(0, g[7]); EXPECT_EQ(0x40, g[8]); EXPECT_EQ(0, g[9]);
  unsigned size = g[14] | g[15] << 8;
  EXPECT_EQ(e[5].data.size(), size);
  EXPECT_EQ(dir.read("c.cur").substr(6 + 16, 40), std::string(e[5].data.begin() + 4, e[5].data.begin() + 44));
  // A size field larger than the file is refused before anything is read.
  std::string bad = IconFile(1, 1);
  bad[6 + 8] = '\xFF', bad[6 + 9] = '\xFF', bad[6 + 10] = '\xFF', bad[6 + 11] = '\x7F';
  dir.write("bad.ico", bad);
  dir.write("e.rc", "1 ICON bad.ico\n");
  auto r2 = Compile(dir, "e.rc", {"-32"});
  EXPECT_EQ(1, r2.code);
  EXPECT_NE(std::string::npos, r2.trace.find("Premature end of icon resource file: 'bad.ico'")) << r2.trace;
}

// Bitmaps, icons and cursors cut short anywhere: the compile fails with the file's message, and a
// cut file never passes as a whole one (a cut image is not filled up with zeros).
TEST(KilnFiles, CutImageFilesAreRefused) {
  pftest::TempDir dir;
  struct {
    const char* name;
    std::string whole;
    const char* statement;
    const char* premature;
  } files[] = {
      {"p.bmp", Bitmap(8, 10, 3, false), "BITMAP", "Premature end of bitmap resource file: 'p.bmp'"},
      {"p.ico", IconFile(1, 2), "ICON", "Premature end of icon resource file: 'p.ico'"},
      {"p.cur", IconFile(2, 1), "CURSOR", "Premature end of cursor resource file: 'p.cur'"},
  };
  for (const auto& f : files) {
    dir.write("t.rc", std::string("1 ") + f.statement + " " + f.name + "\n");
    dir.write(f.name, f.whole);
    ASSERT_EQ(0, Compile(dir, "t.rc", {"-32"}).code) << f.name;
    for (size_t cut = 0; cut < f.whole.size(); cut += cut < 70 ? 3 : 61) {
      dir.write(f.name, f.whole.substr(0, cut));
      auto r = Compile(dir, "t.rc", {"-32"});
      EXPECT_EQ(1, r.code) << f.name << " cut at " << cut;
      EXPECT_FALSE(r.haveOutput) << f.name << " cut at " << cut;
      bool named = r.trace.find(f.premature) != std::string::npos || r.trace.find("is not a valid") != std::string::npos ||
                   r.trace.find("doesn't contain a valid") != std::string::npos;
      EXPECT_TRUE(named) << f.name << " cut at " << cut << "\n" << r.trace;
    }
    // The last byte alone missing: a cut image, reported as such.
    dir.write(f.name, f.whole.substr(0, f.whole.size() - 1));
    EXPECT_NE(std::string::npos, Compile(dir, "t.rc", {"-32"}).trace.find(f.premature)) << f.name;
  }
}

TEST(KilnFiles, FontsAndTheFontDirectory) {
  pftest::TempDir dir;
  std::string fnt(113, '\0');
  fnt[0] = 0, fnt[1] = 3;
  fnt += "glyphs";
  dir.write("serif.fnt", fnt);
  dir.write("t.rc", "7 FONT serif.fnt\nNAMED FONT serif.fnt\n");
  auto r = Compile(dir, "t.rc", {"-32"});
  ASSERT_EQ(0, r.code) << r.trace;
  std::vector<resfile::Entry> e;
  std::string err;
  ASSERT_TRUE(resfile::Parse(r.bytes, false, e, err)) << err;
  ASSERT_EQ(4u, e.size());
  EXPECT_EQ(fnt, std::string(e[1].data.begin(), e[1].data.end()));
  EXPECT_EQ("7", e[3].type); EXPECT_EQ("\"FONTDIR\"", e[3].name); EXPECT_EQ(0x0050, e[3].flags);
  const auto& d = e[3].data;
  EXPECT_EQ(2, d[0]);
  EXPECT_EQ(7, d[2]);
  size_t second = 2 + 2 + 113 + 2 + 12;  // ordinal, header, no device, "SERIF" in UTF-16
  ASSERT_GT(d.size(), second + 2);
  EXPECT_EQ(std::string("S\0E\0R\0I\0F\0\0\0", 12), std::string(d.begin() + 2 + 2 + 113 + 2, d.begin() + second));
  EXPECT_EQ(0x00, d[second]); EXPECT_EQ(0x80, d[second + 1]);
}

TEST(KilnData, ResourcesOver64KArriveWhole) {
  pftest::TempDir dir;
  std::string big(70000, 'x');
  dir.write("big.bin", big);
  dir.write("t.rc", "1 RCDATA big.bin\n");
  auto r = Compile(dir, "t.rc", {"-32"});
  EXPECT_EQ(0, r.code);
  EXPECT_NE(std::string::npos, r.trace.find("len=70000")) << r.trace.substr(0, 400);
  std::vector<resfile::Entry> e;
  std::string err;
  ASSERT_TRUE(resfile::Parse(r.bytes, false, e, err)) << err;
  EXPECT_EQ(70000u, e[1].data.size());
}

TEST(KilnIncludes, QuotedNamesBesideTheScriptAngleNamesThroughTheIncludePath) {
  pftest::TempDir dir;
  dir.write("src/t.rc", "#include \"a.h\"\n#include <b.h>\n1 RCDATA BEGIN A, B END\n");
  dir.write("src/a.h", "#define A 1\n");
  dir.write("src/b.h", "#define B 99\n");
  dir.write("inc/a.h", "#define A 2\n");
  dir.write("inc/b.h", "#define B 3\n");
  auto r = Compile(dir, "src\\t.rc", {"-32", "-I" + dir.win("inc")}, {}, "src/t.res");
  EXPECT_EQ(0, r.code) << r.trace;
  EXPECT_NE(std::string::npos, r.trace.find("data=01 00 03 00")) << r.trace;
  // INCLUDE adds its folders after the -I ones.
  SetEnvironmentVariableA("INCLUDE", dir.win("inc").c_str());
  dir.write("src/u.rc", "#include <b.h>\n1 RCDATA BEGIN B END\n");
  auto u = Compile(dir, "src\\u.rc", {"-32"}, {}, "src/u.res");
  SetEnvironmentVariableA("INCLUDE", nullptr);
  EXPECT_NE(std::string::npos, u.trace.find("data=03 00")) << u.trace;
}

TEST(KilnSettings, QnIniBesideTheLibrarySetsTheEnvironment) {
  // The library finds its settings file in its own folder; the test writes one there for this run.
  std::string dir = pftest::ProgramDir();
  std::string ini = dir + "/qn.ini";
  {
    std::ofstream f(ini);
    f << "[Other]\nKILNTEST_NO=1\n[ Environment ]\n ; comment\n  kilntest_a =  one  \nKILNTEST_B=%KILNTEST_A%-%@P%\n";
  }
  pftest::TempDir t;
  t.write("t.rc", "1 RCDATA BEGIN 1 END\n");
  auto r = Compile(t, "t.rc", {"-32"});
  std::remove(ini.c_str());
  EXPECT_EQ(0, r.code);
  char buf[4096];
  ASSERT_GT(GetEnvironmentVariableA("KILNTEST_A", buf, sizeof buf), 0u);
  EXPECT_STREQ("one", buf);
  ASSERT_GT(GetEnvironmentVariableA("KILNTEST_B", buf, sizeof buf), 0u);
  std::string libDir = kilntest::Library();
  libDir = libDir.substr(0, libDir.rfind('\\'));
  EXPECT_EQ("one-" + libDir, std::string(buf));
  EXPECT_EQ(0u, GetEnvironmentVariableA("KILNTEST_NO", buf, sizeof buf));
}

TEST(KilnConsole, DriverReportsAndAnswersTheResult) {
  pftest::TempDir dir;
  dir.write("ok.rc", "1 RCDATA BEGIN 1 END\n");
  dir.write("bad.rc", "1 RCDATA BEGIN x END\n");
  std::string kilnc = pftest::ProgramDir() + "/kilnc";
  pftest::RunOptions okOut, badOut;
  okOut.err = badOut.err = pftest::RunOptions::kFile;
  okOut.errFile = dir.host("ok.err");
  badOut.errFile = dir.host("bad.err");
  int ok = pftest::Run({kilnc, "-32", dir.win("ok.rc")}, okOut).code;
  int bad = pftest::Run({kilnc, "-32", dir.win("bad.rc")}, badOut).code;
  EXPECT_EQ(0, ok) << dir.read("ok.err");
  EXPECT_NE(0, bad);
  EXPECT_TRUE(dir.exists("ok.res"));
  EXPECT_FALSE(dir.exists("bad.res"));
  EXPECT_NE(std::string::npos, dir.read("bad.err").find("bad.rc(1) : error 150: undefined identifier: 'x'"))
      << dir.read("bad.err");
}

// A version resource's tree in words, walked from its bytes in either form: each StringFileInfo
// table with its texts, each VarFileInfo pair with its numbers. Every length is checked against its
// parent; "bad" marks a node that does not fit.
struct VersionWalk {
  const std::vector<unsigned char>& d;
  bool wide;
  unsigned U16(size_t at) const { return at + 1 < d.size() ? d[at] | (d[at + 1] << 8) : 0xFFFFFFFF; }
  static size_t Round(size_t at) { return (at + 3) & ~static_cast<size_t>(3); }
  // The node at `at`: its key, where its value starts and where it ends.
  bool Node(size_t at, size_t limit, std::string& key, size_t& value, size_t& end) const {
    const unsigned length = U16(at);
    if (length == 0xFFFFFFFF || length < 4 || at + length > limit) return false;
    end = at + length;
    size_t k = at + (wide ? 6 : 4);
    key.clear();
    for (;;) {
      const unsigned c = wide ? U16(k) : (k < end ? d[k] : 0xFFFFFFFF);
      if (c == 0xFFFFFFFF || k >= end) return false;
      k += wide ? 2 : 1;
      if (c == 0) break;
      key += static_cast<char>(c);
    }
    value = Round(k);
    return true;
  }
  std::string Text(size_t at, size_t end) const {
    std::string t;
    for (; at < end; at += wide ? 2 : 1) {
      const unsigned c = wide ? U16(at) : d[at];
      if (c == 0) break;
      t += static_cast<char>(c);
    }
    return t;
  }
  std::string Describe() const {
    std::string key, out;
    size_t value = 0, end = 0;
    if (!Node(0, d.size(), key, value, end) || key != "VS_VERSION_INFO" || end != d.size()) return "bad root";
    for (size_t at = Round(value + 52); at < end;) {
      std::string block;
      size_t blockValue = 0, blockEnd = 0;
      if (!Node(at, end, block, blockValue, blockEnd)) return out + "bad block";
      out += block + "[";
      for (size_t c = blockValue; c < blockEnd;) {
        std::string child;
        size_t childValue = 0, childEnd = 0;
        if (!Node(c, blockEnd, child, childValue, childEnd)) return out + "bad child";
        if (block == "VarFileInfo") {
          char pair[32];
          snprintf(pair, sizeof pair, "=%04X/%04X", U16(childValue), U16(childValue + 2));
          out += " " + child + pair;
        } else {
          out += " " + child + "{";
          for (size_t t = childValue; t < childEnd;) {
            std::string name;
            size_t textValue = 0, textEnd = 0;
            if (!Node(t, childEnd, name, textValue, textEnd)) return out + "bad text";
            out += " " + name + "=" + Text(textValue, textEnd);
            t = Round(textEnd);
          }
          out += " }";
        }
        c = Round(childEnd);
      }
      out += " ] ";
      at = Round(blockEnd);
    }
    return out;
  }
};

// Every VALUE line of a VarFileInfo block is kept, and an empty StringFileInfo block or table is
// taken as it stands, in both forms; a VALUE with more than one pair is still an error.
TEST(KilnVersion, EveryTranslationLineIsKeptAndEmptyBlocksAreTaken) {
  const char kHead[] = "1 VERSIONINFO\nFILEVERSION 1,0\nBEGIN\n";
  const char kTwoLines[] = "  BLOCK \"VarFileInfo\"\n  BEGIN\n"
                           "    VALUE \"Translation\", 0x409, 1200\n"
                           "    VALUE \"Translation\", 0x407, 1252\n"
                           "  END\n";
  const char kTable[] = "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904b0\"\n    BEGIN\n"
                        "      VALUE \"CompanyName\", \"Acme\"\n    END\n  END\n";
  struct Row {
    const char* name;
    std::string body;
    const char* tree;     // the resource's tree, or the message of a failed compile
  } rows[] = {
      {"two lines", kTwoLines, "VarFileInfo[ Translation=0409/04B0 Translation=0407/04E4 ] "},
      {"three lines, other keys",
       "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n    VALUE \"Extra\", 1, 2\n"
       "    VALUE \"Translation\", 0x40C, 1252\n  END\n",
       "VarFileInfo[ Translation=0409/04B0 Extra=0001/0002 Translation=040C/04E4 ] "},
      {"texts, then two lines", std::string(kTable) + kTwoLines,
       "StringFileInfo[ 040904b0{ CompanyName=Acme } ] VarFileInfo[ Translation=0409/04B0 Translation=0407/04E4 ] "},
      {"two lines, then texts", std::string(kTwoLines) + kTable,
       "StringFileInfo[ 040904b0{ CompanyName=Acme } ] VarFileInfo[ Translation=0409/04B0 Translation=0407/04E4 ] "},
      {"empty StringFileInfo, then two lines", std::string("  BLOCK \"StringFileInfo\"\n  BEGIN\n  END\n") + kTwoLines,
       "VarFileInfo[ Translation=0409/04B0 Translation=0407/04E4 ] "},
      {"empty StringFileInfo alone", "  BLOCK \"StringFileInfo\"\n  BEGIN\n  END\n", ""},
      {"empty VarFileInfo, then texts", std::string("  BLOCK \"VarFileInfo\" BEGIN END\n") + kTable,
       "StringFileInfo[ 040904b0{ CompanyName=Acme } ] "},
      {"empty table", "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904b0\"\n    BEGIN\n    END\n  END\n",
       "StringFileInfo[ 040904b0{ } ] "},
      {"two pairs on one line",
       "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200, 0x407, 1252\n  END\n",
       "MSG 2 174 $DIR\\t.rc:6 Expecting VALUE statement for VarFileInfo portion of VERSIONINFO resource"},
  };
  for (const Row& row : rows) {
    for (bool form16 : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (form16 ? ", 16-bit" : ", 32-bit"));
      pftest::TempDir dir;
      dir.write("t.rc", std::string(kHead) + row.body + "END\n");
      auto r = Compile(dir, "t.rc", form16 ? std::vector<std::string>{} : std::vector<std::string>{"-32"});
      if (std::string(row.tree).rfind("MSG", 0) == 0) {
        EXPECT_NE(0, r.code);
        EXPECT_NE(std::string::npos, r.trace.find(row.tree)) << r.trace;
        EXPECT_FALSE(r.haveOutput);
        continue;
      }
      ASSERT_EQ(0, r.code) << r.trace;
      EXPECT_EQ("", Lines(r.trace, "MSG"));
      std::vector<resfile::Entry> e;
      std::string err;
      ASSERT_TRUE(resfile::Parse(r.bytes, form16, e, err)) << err;
      ASSERT_FALSE(e.empty());
      const resfile::Entry& version = e.back();
      ASSERT_EQ("16", version.type);
      EXPECT_EQ(row.tree, (VersionWalk{version.data, !form16}.Describe()));
    }
  }
}

// Usage without an input; host paths for the script, the output and an include folder; the
// layer's headers found without -I; an include on an included file's last line and a missing
// include named where it was written.
TEST(KilnConsole, UsageHostPathsAndTheLayerHeaders) {
  pftest::TempDir dir;
  std::string kilnc = pftest::ProgramDir() + "/kilnc";
  // Each argument reaches the program as written ("/?" is never matched against the host's files).
  const std::vector<std::vector<std::string>> usages = {{}, {"-?"}, {"/?"}, {"-h"}, {"-32", "-?"}};
  for (const std::vector<std::string>& arguments : usages) {
    std::vector<std::string> argv = {kilnc};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pftest::RunOptions both;
    both.err = pftest::RunOptions::kWithOut;
    pftest::RunResult r = pftest::Run(argv, both);
    std::string shown = arguments.empty() ? std::string("(none)") : arguments[0];
    EXPECT_NE(0, r.code) << shown;
    EXPECT_EQ(0u, r.out.rfind("usage: kilnc [options] script.rc\n", 0)) << shown << ": " << r.out;
  }
  dir.mkdir("sub");
  dir.mkdir("inc");
  dir.mkdir("out");
  dir.write("inc/ids.h", "#define IDS_ONE 1\n");
  dir.write("app.rc", "#include <winresrc.h>\n#include <ids.h>\n#include \"sub/part.rc\"\n"
                      "IDS_ONE RT_MANIFEST BEGIN \"m\" END\n");
  dir.write("sub/part.rc", "2 RCDATA BEGIN VS_FF_DEBUG, VOS_NT_WINDOWS32, WS_POPUP END\n#include \"last.rc\"\n");
  dir.write("sub/last.rc", "3 RCDATA BEGIN 3 END\n");
  pftest::RunOptions appErr;
  appErr.err = pftest::RunOptions::kFile;
  appErr.errFile = dir.host("app.err");
  EXPECT_EQ(0, pftest::Run({kilnc, "-32", "-o" + dir.host("out/app.res"), "-I" + dir.host("inc"), dir.host("app.rc")},
                           appErr).code)
      << dir.read("app.err");
  ASSERT_TRUE(dir.exists("out/app.res"));
  std::vector<resfile::Entry> entries;
  std::string error;
  std::string bytes = dir.read("out/app.res");
  ASSERT_TRUE(resfile::Parse(std::vector<unsigned char>(bytes.begin(), bytes.end()), false, entries, error)) << error;
  std::string seen;
  for (const resfile::Entry& e : entries) seen += e.type + "/" + e.name + " ";
  EXPECT_EQ("0/0 10/2 10/3 24/1 ", seen);
  ASSERT_EQ(entries.size(), 4u);
  // Long numbers (the headers write them with L): VS_FF_DEBUG, VOS_NT_WINDOWS32, WS_POPUP.
  const std::vector<unsigned char> rcdata = {1, 0, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(entries[1].data, rcdata);
  EXPECT_EQ(entries[3].data, std::vector<unsigned char>{'m'});

  dir.write("sub/last.rc", "#include \"missing.h\"\n");
  pftest::Run({kilnc, "-32", "-I" + dir.host("inc"), dir.host("app.rc")}, appErr);
  EXPECT_NE(std::string::npos, dir.read("app.err").find("last.rc(1) : error 84: unable to open input file 'missing.h'"))
      << dir.read("app.err");
}

// Where #include <afxres.h> is found: in the -I folders first, then in the INCLUDE variable's,
// then in the toolset's headers beside the programs' folder (the only ones with that file, which
// the layer's own include folder lacks). Each folder's header gives ID_FILE_NEW its own value.
TEST(KilnConsole, IncludeFilesAreSearchedInIncludeFoldersTheVariableAndTheToolset) {
  const std::string bin = pftest::ProgramDir();
  if (!std::filesystem::exists(bin + "/../crt32/include/afxres.h")) GTEST_SKIP() << "the toolset's headers are not built";
  pftest::TempDir dir;
  for (const char* folder : {"cmdline", "variable", "second"}) {
    dir.mkdir(folder);
    const int value = folder[0] == 'c' ? 100 : folder[0] == 'v' ? 200 : 300;
    dir.write(std::string(folder) + "/afxres.h", "#define ID_FILE_NEW " + std::to_string(value) + "\n");
  }
  dir.write("app.rc", "#include <afxres.h>\n1 RCDATA BEGIN ID_FILE_NEW END\n");
  struct Case {
    const char* what;
    std::vector<std::string> includeSwitches;  // folders of the test's tree, one -I each
    std::string variable;                      // the INCLUDE variable: folders of the tree, ';' between
    int expected;                              // ID_FILE_NEW as compiled
  };
  // The toolset's header gives the class library's value.
  const std::vector<Case> cases = {
      {"the toolset alone", {}, "", 0xE100},
      {"-I before the toolset", {"cmdline"}, "", 100},
      {"INCLUDE before the toolset", {}, "variable", 200},
      {"-I before INCLUDE", {"cmdline"}, "variable", 100},
      {"INCLUDE's folders in order", {}, "second;variable", 300},
      {"a missing INCLUDE folder is passed over", {}, "nowhere;variable", 200},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {bin + "/kilnc", "-32", "-o" + dir.host("app.res")};
    for (const std::string& folder : c.includeSwitches) argv.push_back("-I" + dir.win(folder));
    argv.push_back(dir.win("app.rc"));
    std::string variable;
    for (size_t start = 0; start < c.variable.size();) {
      size_t end = c.variable.find(';', start);
      if (end == std::string::npos) end = c.variable.size();
      if (!variable.empty()) variable += ';';
      variable += dir.win(c.variable.substr(start, end - start));
      start = end + 1;
    }
    pftest::RunOptions options;
    options.err = pftest::RunOptions::kWithOut;
    options.env = {c.variable.empty() ? std::string("INCLUDE") : "INCLUDE=" + variable};
    pftest::RemoveTree(dir.host("app.res"));
    pftest::RunResult r = pftest::Run(argv, options);
    ASSERT_EQ(0, r.code) << c.what << ": " << r.out;
    std::vector<resfile::Entry> entries;
    std::string error;
    const std::string bytes = dir.read("app.res");
    ASSERT_TRUE(resfile::Parse(std::vector<unsigned char>(bytes.begin(), bytes.end()), false, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u) << c.what;
    const std::vector<unsigned char>& data = entries[1].data;
    ASSERT_EQ(data.size(), 2u) << c.what;
    EXPECT_EQ(data[0] | (data[1] << 8), c.expected) << c.what;
  }
}

}  // namespace

namespace {

// The tool build through the tool runner's test program: its own banner and version macro, the
// output in the current folder, and the completion line as an information message.
TEST(KilnTool, RunsThroughTheToolRunner) {
  std::string bin = pftest::ProgramDir();
  std::ifstream probe(bin + "/toolhost"), lib(bin + "/kilntool.so");
  if (!probe || !lib) GTEST_SKIP() << "toolhost or kilntool not built";
  pftest::TempDir dir;
  dir.mkdir("src");
  dir.write("src/t.rc", "1 RCDATA BEGIN __DAZ__ END\n1 MENU BEGIN MENUITEM \"a\", 1, HELP END\n2 RCDATA d.bin\n");
  dir.write("src/d.bin", "DATA");
  dir.write("src/x.res", "");
  pftest::RunOptions here;
  here.cwd = dir.host();
  here.err = pftest::RunOptions::kWithOut;
  pftest::RunResult run = pftest::Run({bin + "/toolhost", "daz", "-32", "-v", dir.win("src\\t.rc")}, here);
  int rc = run.code;
  std::string out = run.out;
  EXPECT_EQ(0, rc) << out;
  EXPECT_NE(std::string::npos, out.find("Vantorix Resource Compiler Version 7.50B6")) << out;
  EXPECT_NE(std::string::npos, out.find("Vantorix Resource Compiler complete. Time:")) << out;
  // A resource file is found beside the script and reported like an included file.
  EXPECT_NE(std::string::npos, out.find("src\\\\d.bin\" 1")) << out;
  EXPECT_NE(std::string::npos, out.find("src\\\\d.bin\" -1")) << out;
  ASSERT_TRUE(dir.exists("t.res")) << out;
  std::string res = dir.read("t.res");
  EXPECT_NE(std::string::npos, res.find(std::string("\x50\x07", 2))) << "__DAZ__ is 0x750";
  EXPECT_NE(std::string::npos, res.find(std::string("\x80\x40\x01\x00" "a", 5))) << "HELP sets 0x4000";
  // A DIALOGEX control may carry a block of raw data: written after it, its length the extra count.
  dir.write("src/d.rc", "1 DIALOGEX 0, 0, 50, 20\nBEGIN\n  LTEXT \"x\", 5, 1, 1, 9, 9\n  BEGIN 0x1234, \"ab\" END\nEND\n");
  pftest::RunResult d = pftest::Run({bin + "/toolhost", "daz", "-32", dir.win("src\\d.rc")}, here);
  EXPECT_EQ(0, d.code) << d.out;
  ASSERT_TRUE(dir.exists("d.res")) << d.out;
  EXPECT_NE(std::string::npos, dir.read("d.res").find(std::string("x\0\0\0\x04\0\x34\x12" "ab", 10)))
      << "title, extra count 4, then the data";
  pftest::RunResult bad = pftest::Run({bin + "/toolhost", "daz", "-32", dir.win("src\\x.res")}, here);
  EXPECT_NE(std::string::npos, bad.out.find("input file cannot be .res")) << bad.out;
  // The build client's form: the whole command text as one argument. A script's <windows.h> is the
  // one of the programs the environment builds, beside the programs' folder.
  if (!std::ifstream(bin + "/../crt32/include/windows.h")) GTEST_SKIP() << "the programs' headers are not built";
  dir.write("src/my app.rc", "#include <windows.h>\n1 RCDATA BEGIN RT_MANIFEST, 0x" "ABCD END\n");
  pftest::RunResult whole = pftest::Run({bin + "/toolhost", "daz", "-32 -ow.res \"" + dir.win("src\\my app.rc") + "\""}, here);
  EXPECT_EQ(0, whole.code) << whole.out;
  ASSERT_TRUE(dir.exists("w.res")) << whole.out;
  EXPECT_NE(std::string::npos, dir.read("w.res").find(std::string("\x18\x00\xCD\xAB", 4))) << "RT_MANIFEST is 24";
}

}  // namespace
}  // namespace compiler_test
