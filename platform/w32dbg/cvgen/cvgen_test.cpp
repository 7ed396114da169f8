// The converter's output read by independent readers: llvm-dwarfdump gives the truth from the
// DWARF, winedump reads the CodeView that cvgen wrote, and cvdump (our own reader) must agree with
// both on every procedure, parameter, local and line pair of the kit's images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "pftest.h"

namespace {

std::string CvtRun(const std::vector<std::string>& argv) {
  pftest::RunOptions both;
  both.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, both).out;
}

bool CvtTool(const char* path) { return path && *path && std::string(path).find("NOTFOUND") == std::string::npos; }

struct CvtVar {
  std::string name, type;
  std::string place;  // "EBP+8", "ESP-4", "ECX" (in the register)
};
struct CvtProc {
  std::string name;
  uint32_t lo = 0, hi = 0;
  std::vector<CvtVar> vars;
  std::vector<std::string> lists;  // variables whose place is a location list
};

// "REG+N" / "REG-N" from a register name and an offset.
std::string CvtPlace(const std::string& reg, long off) {
  return reg + (off < 0 ? "-" : "+") + std::to_string(off < 0 ? -off : off);
}

// CodeView's register numbers 17-24.
std::string CvtRegName(unsigned cv) {
  static const char* names[] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
  return cv >= 17 && cv <= 24 ? names[cv - 17] : "R" + std::to_string(cv);
}

// The procedures of llvm-dwarfdump's --debug-info listing, with their frame-based variables.
std::map<uint32_t, CvtProc> CvtDwarfProcs(const std::string& text) {
  std::map<uint32_t, CvtProc> procs;
  std::istringstream in(text);
  std::string line;
  struct Die {
    size_t indent;
    std::string tag;
    std::map<std::string, std::string> at;
  };
  std::vector<Die> dies;
  while (std::getline(in, line)) {
    size_t t = line.find("DW_TAG_");
    if (line.rfind("0x", 0) == 0 && t != std::string::npos) {
      dies.push_back({t, line.substr(t), {}});
      continue;
    }
    size_t a = line.find("DW_AT_");
    if (a != std::string::npos && !dies.empty()) {
      size_t sp = line.find_first_of("\t (", a);
      std::string key = line.substr(a, sp - a);
      size_t open = line.find('(', sp), close = line.rfind(')');
      dies.back().at[key] = open == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
    }
  }
  auto unq = [](const std::string& v) {
    size_t q = v.find('"');
    return q == std::string::npos ? v : v.substr(q + 1, v.rfind('"') - q - 1);
  };
  for (size_t i = 0; i < dies.size(); ++i) {
    Die& d = dies[i];
    if (d.tag != "DW_TAG_subprogram" || !d.at.count("DW_AT_low_pc")) continue;
    CvtProc p;
    p.lo = uint32_t(std::stoul(d.at["DW_AT_low_pc"], nullptr, 16));
    p.hi = uint32_t(std::stoul(d.at["DW_AT_high_pc"], nullptr, 16));
    p.name = d.at.count("DW_AT_name") ? unq(d.at["DW_AT_name"]) : unq(d.at["DW_AT_specification"]);
    // A member function is shown by its decorated name: "?g@D@@..." is D::g, "??0D@@..." D::D.
    if (p.name.rfind("??0", 0) == 0) {
      std::string cls = p.name.substr(3, p.name.find('@', 3) - 3);
      p.name = cls + "::" + cls;
    } else if (p.name.rfind("?", 0) == 0) {
      size_t at = p.name.find('@');
      std::string member = p.name.substr(1, at - 1);
      p.name = p.name.substr(at + 1, p.name.find('@', at + 1) - at - 1) + "::" + member;
    }
    // The frame base as llvm-dwarfdump shows it: "DW_OP_reg5 EBP".
    std::string base = d.at["DW_AT_frame_base"];
    base = base.rfind("DW_OP_reg", 0) == 0 ? base.substr(base.find(' ') + 1) : "";
    for (size_t k = i + 1; k < dies.size() && dies[k].indent > d.indent; ++k) {
      Die& v = dies[k];
      if (v.tag != "DW_TAG_formal_parameter" && v.tag != "DW_TAG_variable") continue;
      auto loc = v.at.find("DW_AT_location");
      if (loc == v.at.end()) continue;
      const std::string& l = loc->second;
      CvtVar var;
      var.name = unq(v.at["DW_AT_name"]);
      var.type = unq(v.at["DW_AT_type"]);
      if (l.rfind("0x", 0) == 0) {
        p.lists.push_back(var.name);
        continue;
      }
      if (l.rfind("DW_OP_fbreg ", 0) == 0 && !base.empty()) {
        var.place = CvtPlace(base, std::stol(l.substr(12)));
      } else if (l.rfind("DW_OP_breg", 0) == 0 && l.find(',') == std::string::npos) {
        // "DW_OP_breg4 ESP+32"
        std::string ro = l.substr(l.find(' ') + 1);
        size_t sign = ro.find_first_of("+-");
        var.place = CvtPlace(ro.substr(0, sign), std::stol(ro.substr(sign)));
      } else if (l.rfind("DW_OP_reg", 0) == 0 && l.find(',') == std::string::npos) {
        var.place = l.substr(l.find(' ') + 1);
      } else {
        continue;  // a static, or a longer expression
      }
      p.vars.push_back(var);
    }
    procs[p.lo] = p;
  }
  return procs;
}

struct CvtDump {
  std::map<int, uint32_t> sectionVa;
  std::map<uint32_t, CvtProc> procs;  // module symbols only
  std::multiset<std::pair<uint32_t, unsigned>> lines;
  std::set<std::string> modules;
  std::vector<std::string> raw;
};

CvtDump CvtReadDump(const std::string& text) {
  CvtDump d;
  std::istringstream in(text);
  std::string line;
  bool inGlobals = false;
  std::map<std::string, uint32_t> procByName;
  auto flat = [&](const std::string& so) {
    int seg = std::stoi(so.substr(0, 4), nullptr, 16);
    return d.sectionVa[seg] + uint32_t(std::stoul(so.substr(5), nullptr, 16));
  };
  while (std::getline(in, line)) {
    d.raw.push_back(line);
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "section") {
      int n;
      std::string name, va;
      f >> n >> name >> va;
      d.sectionVa[n] = uint32_t(std::stoul(va, nullptr, 16));
    } else if (kind == "module") {
      std::string idx, name;
      f >> idx >> name;
      d.modules.insert(name);
    } else if (kind == "global") {
      inGlobals = true;
    } else if (kind == "proc" && !inGlobals) {
      CvtProc p;
      std::string so, len, type;
      f >> p.name >> so >> len >> type;
      p.lo = flat(so);
      p.hi = p.lo + uint32_t(std::stoul(len, nullptr, 16));
      if (!d.procs.count(p.lo)) d.procs[p.lo] = p;
      procByName[p.name] = p.lo;
    } else if ((kind == "bprel" || kind == "regrel" || kind == "register") && !inGlobals) {
      // bprel PROC NAME OFFSET TYPE; regrel PROC NAME REG OFFSET TYPE; register PROC NAME REG TYPE
      std::string proc;
      CvtVar v;
      long off = 0;
      unsigned reg = 0;
      f >> proc >> v.name;
      if (kind == "bprel") f >> off >> v.type, v.place = CvtPlace("EBP", off);
      if (kind == "regrel") f >> reg >> off >> v.type, v.place = CvtPlace(CvtRegName(reg), off);
      if (kind == "register") f >> reg >> v.type, v.place = CvtRegName(reg);
      auto it = procByName.find(proc);
      if (it != procByName.end()) d.procs[it->second].vars.push_back(v);
    } else if (kind == "line") {
      std::string file, so;
      unsigned ln;
      f >> file >> so >> ln;
      d.lines.insert({flat(so), ln});
    }
  }
  return d;
}

std::multiset<std::pair<uint32_t, unsigned>> CvtDwarfLines(const std::string& text) {
  std::multiset<std::pair<uint32_t, unsigned>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0x00000000", 0) != 0 || line.find("end_sequence") != std::string::npos) continue;
    std::istringstream f(line);
    std::string addr;
    unsigned ln = 0;
    f >> addr >> ln;
    if (ln) rows.insert({uint32_t(std::stoul(addr, nullptr, 16)), ln});
  }
  return rows;
}

// The CodeView primitive index of a DWARF base type name.
std::string CvtPrimitive(const std::string& dwarfType) {
  static const std::map<std::string, std::string> m = {{"int", "0074"}, {"unsigned int", "0075"},
                                                       {"char", "0010"}, {"short", "0011"}};
  auto it = m.find(dwarfType);
  return it == m.end() ? "" : it->second;
}

class CvgenOracles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
#ifndef PF_W32DBG_KIT_DIR
    GTEST_SKIP() << "the test kit is not built on this machine (clang or lld missing)";
#else
    image_ = std::string(PF_W32DBG_KIT_DIR) + "/" + GetParam();
#endif
  }
  std::string image_;
};

TEST_P(CvgenOracles, RoundTripAgreesWithTheDwarf) {
  if (!CvtTool(PF_DWARFDUMP)) GTEST_SKIP() << "llvm-dwarfdump is not installed";
  auto truth = CvtDwarfProcs(CvtRun({PF_DWARFDUMP, "--debug-info", image_}));
  CvtDump dump = CvtReadDump(CvtRun({PF_CVDUMP, image_}));
  ASSERT_FALSE(truth.empty());
  EXPECT_EQ(dump.procs.size(), truth.size());
  for (auto& [lo, p] : truth) {
    SCOPED_TRACE(p.name);
    auto it = dump.procs.find(lo);
    ASSERT_NE(it, dump.procs.end()) << "no procedure at " << std::hex << lo;
    const CvtProc& cv = it->second;
    EXPECT_EQ(cv.hi, p.hi);
    // A member named through its declaration alone ("D" for D's constructor) is compared with
    // the last part of the qualified CodeView name.
    size_t colon = cv.name.rfind("::");
    if (p.name.find("::") == std::string::npos && colon != std::string::npos)
      EXPECT_EQ(cv.name.substr(colon + 2), p.name);
    else
      EXPECT_EQ(cv.name, p.name);
    ASSERT_EQ(cv.vars.size(), p.vars.size());
    for (size_t i = 0; i < p.vars.size(); ++i) {
      EXPECT_EQ(cv.vars[i].name, p.vars[i].name);
      EXPECT_EQ(cv.vars[i].place, p.vars[i].place) << p.vars[i].name;
      std::string prim = CvtPrimitive(p.vars[i].type);
      if (!prim.empty()) {
        EXPECT_EQ(cv.vars[i].type, prim) << p.vars[i].name;
      }
    }
  }
  auto rows = CvtDwarfLines(CvtRun({PF_DWARFDUMP, "--debug-line", image_}));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(dump.lines, rows);
}

TEST_P(CvgenOracles, WinedumpListsModulesProceduresAndLinePairs) {
  if (!CvtTool(PF_WINEDUMP)) GTEST_SKIP() << "winedump is not installed";
  std::string wd = CvtRun({PF_WINEDUMP, "dump", "-j", "debug", image_});
  EXPECT_NE(wd.find("Type:              2 (CODEVIEW)"), std::string::npos);
  EXPECT_NE(wd.find("Signature:         NB09"), std::string::npos);
  CvtDump dump = CvtReadDump(CvtRun({PF_CVDUMP, image_}));
  for (auto& m : dump.modules) EXPECT_NE(wd.find("Name:               " + m), std::string::npos) << m;
  for (auto& line : dump.raw) {
    std::istringstream f(line);
    std::string kind, name, so, len;
    f >> kind >> name >> so >> len;
    if (kind == "proc") {
      // winedump: Global-Proc V1: 'add' (0001:00000020#1b)
      EXPECT_NE(wd.find("'" + name + "' (" + so + "#" + len + ")"), std::string::npos) << line;
    }
  }
  // Every line pair, as winedump lists it: offset = [0x      2a], linenumber = 30
  std::multiset<std::pair<uint32_t, unsigned>> pairs;
  std::istringstream in(wd);
  std::string l;
  while (std::getline(in, l)) {
    size_t o = l.find("offset = [0x");
    size_t n = l.find("linenumber = ");
    if (o == std::string::npos || n == std::string::npos) continue;
    pairs.insert({uint32_t(std::stoul(l.substr(o + 12), nullptr, 16)), unsigned(std::stoul(l.substr(n + 13)))});
  }
  std::multiset<std::pair<uint32_t, unsigned>> ours;
  for (auto& line : dump.raw) {
    std::istringstream f(line);
    std::string kind, file, so;
    unsigned ln = 0;
    f >> kind >> file >> so >> ln;
    if (kind == "line") ours.insert({uint32_t(std::stoul(so.substr(5), nullptr, 16)), ln});
  }
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(pairs, ours);
}

// The records of variables addressed from a register or held in one, as winedump reads them: it
// names S_REGISTER ("Register V1 'v' type:12 register:74", the two words under each other's
// labels) and shows the CodeView 4 S_REGREL32 (0x020C) it does not decode as its bytes, which must
// hold the length, the kind, the offset, the type, the register and the name.
TEST_P(CvgenOracles, WinedumpReadsRegisterRecords) {
  if (!CvtTool(PF_WINEDUMP)) GTEST_SKIP() << "winedump is not installed";
  std::string wd = CvtRun({PF_WINEDUMP, "dump", "-j", "debug", image_});
  // S_REGREL32 records from winedump's byte dumps: "offset reg type name".
  std::multiset<std::string> regrel;
  std::istringstream in(wd);
  for (std::string l; std::getline(in, l);) {
    if (l.find("Unsupported symbol-id 20c") == std::string::npos) continue;
    std::vector<uint8_t> b;
    for (std::string row; std::getline(in, row) && row.rfind("  0000", 0) == 0;) {
      std::istringstream f(row.substr(row.find(':') + 1, 49));
      for (std::string h; f >> h;)
        for (const std::string& part : {h.substr(0, 2), h.size() > 3 ? h.substr(3, 2) : std::string()})
          if (!part.empty()) b.push_back(uint8_t(std::stoul(part, nullptr, 16)));
      if (b.size() >= size_t(b[0] | b[1] << 8) + 2) break;
    }
    ASSERT_GE(b.size(), 13u) << l;
    auto u16 = [&](size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    EXPECT_EQ(u16(2), 0x020Cu);
    char type[8];
    snprintf(type, sizeof type, "%04x", u16(8));
    int32_t off = int32_t(uint32_t(u16(4)) | uint32_t(u16(6)) << 16);
    regrel.insert(std::to_string(off) + " " + std::to_string(u16(10)) + " " + type + " " +
                  std::string(b.begin() + 13, b.begin() + 13 + b[12]));
  }
  std::multiset<std::string> ourRegrel;
  CvtDump dump = CvtReadDump(CvtRun({PF_CVDUMP, image_}));
  bool inGlobals = false;
  for (auto& line : dump.raw) {
    std::istringstream f(line);
    std::string kind, proc, name, reg, off, type;
    f >> kind;
    if (kind == "global") inGlobals = true;
    if (inGlobals) continue;
    if (kind == "regrel") {
      f >> proc >> name >> reg >> off >> type;
      ourRegrel.insert(off + " " + reg + " " + type + " " + name);
    } else if (kind == "register") {
      f >> proc >> name >> reg >> type;
      char regHex[8];
      snprintf(regHex, sizeof regHex, "%x", unsigned(std::stoul(reg)));
      std::string t = type.substr(type.find_first_not_of('0'));
      bool one = wd.find("Register V1 '" + name + "' type:" + t + " register:" + regHex) != std::string::npos;
      bool other = wd.find("Register V1 '" + name + "' type:" + regHex + " register:" + t) != std::string::npos;
      EXPECT_TRUE(one || other) << line;
    }
  }
  EXPECT_EQ(regrel, ourRegrel);
  if (std::string(GetParam()) == "frames.exe") {
    // the program built without a frame pointer has both kinds
    EXPECT_FALSE(ourRegrel.empty());
    EXPECT_NE(wd.find("Register V1 '"), std::string::npos);
  }
}

// The bit fields of the C++ program: winedump's LF_BITFIELD records (length and bit position in
// their storage unit) agree with the DWARF members they were made from (DW_AT_bit_size, and the
// DWARF 2 form DW_AT_bit_offset counted from the unit's highest bit, or DW_AT_data_bit_offset).
TEST(CvgenKit, BitFieldsAgreeWithTheDwarf) {
#ifndef PF_W32DBG_KIT_DIR
  GTEST_SKIP() << "the test kit is not built on this machine (clang or lld missing)";
#else
  if (!CvtTool(PF_WINEDUMP) || !CvtTool(PF_DWARFDUMP)) GTEST_SKIP() << "winedump or llvm-dwarfdump is not installed";
  const std::string image = std::string(PF_W32DBG_KIT_DIR) + "/objects.exe";
  std::multiset<std::pair<unsigned, unsigned>> want, got;  // (bits, position)
  std::istringstream dwarf(CvtRun({PF_DWARFDUMP, "--debug-info", image}));
  unsigned size = 0, unit = 4, fromTop = 0, dataBit = 0;
  bool inMember = false, hasDataBit = false;
  auto flush = [&]() {
    if (inMember && size) want.insert({size, hasDataBit ? dataBit % (8 * unit) : 8 * unit - fromTop - size});
    inMember = false, size = 0, unit = 4, hasDataBit = false;
  };
  for (std::string line; std::getline(dwarf, line);) {
    if (line.find("DW_TAG_") != std::string::npos) {
      flush();
      inMember = line.find("DW_TAG_member") != std::string::npos;
    }
    const size_t paren = line.find('(');
    if (!inMember || paren == std::string::npos) continue;
    const unsigned v = unsigned(std::strtoul(line.c_str() + paren + 1, nullptr, 0));
    if (line.find("DW_AT_bit_size") != std::string::npos) size = v;
    else if (line.find("DW_AT_bit_offset") != std::string::npos) fromTop = v;
    else if (line.find("DW_AT_data_bit_offset") != std::string::npos) dataBit = v, hasDataBit = true;
    else if (line.find("DW_AT_byte_size") != std::string::npos) unit = v;
  }
  flush();
  std::istringstream types(CvtRun({PF_WINEDUMP, "dump", "-j", "debug", image}));
  for (std::string line; std::getline(types, line);) {
    const size_t at = line.find("Bitfield V1:");
    if (at == std::string::npos) continue;
    unsigned offset = 0, bits = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find("offset:"), "offset:%u #bits:%u", &offset, &bits), 2) << line;
    got.insert({bits, offset});
  }
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(got, want);
#endif
}

// The overloads of a method become one LF_METHOD naming an LF_METHODLIST with an entry per
// overload, as winedump reads them; a structure's members, public in the DWARF (no accessibility
// given), are public in CodeView's numbering too.
TEST(CvgenKit, OverloadListsAndAccessAgreeWithTheDwarf) {
#ifndef PF_W32DBG_KIT_DIR
  GTEST_SKIP() << "the test kit is not built on this machine (clang or lld missing)";
#else
  if (!CvtTool(PF_WINEDUMP) || !CvtTool(PF_DWARFDUMP)) GTEST_SKIP() << "winedump or llvm-dwarfdump is not installed";
  const std::string image = std::string(PF_W32DBG_KIT_DIR) + "/objects.exe";
  const std::string dwarf = CvtRun({PF_DWARFDUMP, "--debug-info", image});
  size_t declared = 0;
  for (size_t at = dwarf.find("DW_AT_name\t(\"scaled\")"); at != std::string::npos;
       at = dwarf.find("DW_AT_name\t(\"scaled\")", at + 1)) {
    const size_t next = dwarf.find("\n\n", at);
    if (dwarf.substr(at, next - at).find("DW_AT_declaration") != std::string::npos) ++declared;
  }
  ASSERT_EQ(declared, 2u);
  const std::string types = CvtRun({PF_WINEDUMP, "dump", "-j", "debug", image});
  const std::regex method(R"re(Method V1: 'scaled' overloaded=#(\d+) method-list=([0-9a-f]+))re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(types, m, method)) << types;
  EXPECT_EQ(std::stoul(m[1]), declared);
  const size_t list = types.find(m[2].str() + " => Method list");
  ASSERT_NE(list, std::string::npos);
  std::istringstream in(types.substr(list));
  std::string line;
  std::getline(in, line);
  size_t entries = 0;
  while (std::getline(in, line) && line.find("attr:") != std::string::npos && line.find("=>") == std::string::npos) ++entries;
  EXPECT_EQ(entries, declared);
  EXPECT_EQ(types.find("attr:private"), std::string::npos);  // every member of the kit's structures is public
  EXPECT_NE(types.find("Member V1: 'b' type:74 attr:public"), std::string::npos);
#endif
}

// Classes with virtual functions and a virtual base (virt.exe), as winedump reads them: the
// virtual-function table's shape has as many slots as the DWARF's table positions give, the
// classes that have a table name it and the one holding its pointer lists LF_VFUNCTAB; the
// virtual base's pointer offset is where the compiler's own record layout puts the
// virtual-base-table pointer, and its index is the DWARF location's offset into that table.
TEST(CvgenKit, VirtualTablesAgreeWithTheDwarfAndTheCompilersLayout) {
#ifndef PF_W32DBG_KIT_DIR
  GTEST_SKIP() << "the test kit is not built on this machine (clang or lld missing)";
#else
  if (!CvtTool(PF_WINEDUMP) || !CvtTool(PF_DWARFDUMP)) GTEST_SKIP() << "winedump or llvm-dwarfdump is not installed";
  const std::string image = std::string(PF_W32DBG_KIT_DIR) + "/virt.exe";
  const std::string dwarf = CvtRun({PF_DWARFDUMP, "--debug-info", image});
  unsigned slots = 0, vbIndex = 0;
  const std::regex slot(R"re(DW_AT_vtable_elem_location\s*\(DW_OP_constu 0x([0-9a-f]+)\))re");
  for (std::sregex_iterator it(dwarf.begin(), dwarf.end(), slot), end; it != end; ++it)
    slots = std::max(slots, unsigned(std::stoul((*it)[1], nullptr, 16)) + 1);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dwarf, m, std::regex(R"re(DW_OP_dup, DW_OP_deref, DW_OP_constu 0x([0-9a-f]+), DW_OP_minus)re")));
  vbIndex = unsigned(std::stoul(m[1], nullptr, 16)) / 4;
  ASSERT_EQ(slots, 2u);
  const std::string layout = CvtRun({PF_KIT_CLANG, "--target=i686-pc-windows-msvc", "-ffreestanding", "-fsyntax-only",
                                     "-Xclang", "-fdump-record-layouts", std::string(PF_KIT_SOURCE) + "/virt.cpp"});
  ASSERT_TRUE(std::regex_search(layout, m, std::regex(R"re((\d+) \|   \(Square vbtable pointer\))re"))) << layout;
  const unsigned vbptr = unsigned(std::stoul(m[1]));
  EXPECT_EQ(vbptr, 8u);  // after the table pointer and Shape's member: not at the object's start
  const std::string types = CvtRun({PF_WINEDUMP, "dump", "-j", "debug", image});
  ASSERT_TRUE(std::regex_search(types, m, std::regex(R"re(([0-9a-f]+) => VT Shape #(\d+):)re"))) << types;
  const std::string shape = m[1];
  EXPECT_EQ(std::stoul(m[2]), slots);
  for (const char* cls : {"Shape", "Square"}) {
    ASSERT_TRUE(std::regex_search(types, m, std::regex(std::string("Struct V1 '") + cls + R"re(' .* vshape:([0-9a-f]+))re")))
        << cls;
    EXPECT_EQ(m[1].str(), shape) << cls;
  }
  EXPECT_NE(types.find("vshape:0 size:8"), std::string::npos);  // Origin has no table
  ASSERT_TRUE(std::regex_search(types, m, std::regex(R"re(Virtual function table V1: type:([0-9a-f]+))re")));
  const std::string pointer = m[1];
  EXPECT_TRUE(std::regex_search(types, std::regex("\\b" + pointer + " => Pointer V1 to type:" + shape)))
      << "the table pointer's type " << pointer << " points at the shape " << shape;
  ASSERT_TRUE(std::regex_search(types, m, std::regex(R"re(virtual base class V1: type:[0-9a-f]+ \(ptr:[0-9a-f]+\) attr:\w+ +vbpoff:(\d+) vboff:(\d+))re")))
      << types;
  EXPECT_EQ(std::stoul(m[1]), vbptr);
  EXPECT_EQ(std::stoul(m[2]), vbIndex);
#endif
}

// The methods of virt.exe's classes with their virtual properties, as winedump reads the
// converted file (field lists follow the structures naming them), against the compiler's own judgement: the same source compiled with the
// compiler's CodeView and read by llvm-readobj. A method introducing a slot carries the slot's
// byte offset in the table (the DWARF's table position times four); an override is only virtual.
TEST(CvgenKit, VirtualMethodsAgreeWithTheCompilersCodeView) {
#ifndef PF_W32DBG_KIT_DIR
  GTEST_SKIP() << "the test kit is not built on this machine (clang or lld missing)";
#else
  if (!CvtTool(PF_WINEDUMP) || !CvtTool(PF_READOBJ)) GTEST_SKIP() << "winedump or llvm-readobj is not installed";
  // class::method -> "plain", "virtual" or "intro N"
  std::map<std::string, std::string> truth, ours;
  pftest::TempDir tree;
  const std::string object = tree.host() + "/virt.o";
  CvtRun({PF_KIT_CLANG, "--target=i686-pc-windows-msvc", "-ffreestanding", "-fno-rtti", "-gcodeview", "-g", "-c",
          std::string(PF_KIT_SOURCE) + "/virt.cpp", "-o", object});
  std::istringstream readobj(CvtRun({PF_READOBJ, "--codeview", object}));
  std::string line, kind, cls, offset;
  const std::regex kindRe(R"re(MethodKind: (\w+))re"), typeRe(R"re(Type: .* (\w+)::\()re"),
      offsetRe(R"re(VFTableOffset: 0x([0-9A-Fa-f]+))re"), nameRe(R"re(^\s*Name: (\w+)$)re");
  bool inMethod = false;
  std::smatch m;
  while (std::getline(readobj, line)) {
    if (line.find("OneMethod {") != std::string::npos) inMethod = true, kind.clear(), cls.clear(), offset.clear();
    if (!inMethod) continue;
    if (std::regex_search(line, m, kindRe)) kind = m[1];
    else if (std::regex_search(line, m, typeRe)) cls = m[1];
    else if (std::regex_search(line, m, offsetRe)) offset = std::to_string(std::stoul(m[1], nullptr, 16));
    else if (std::regex_search(line, m, nameRe)) {
      truth[cls + "::" + m[1].str()] = kind == "IntroducingVirtual" ? "intro " + offset : kind == "Virtual" ? "virtual" : "plain";
      inMethod = false;
    }
  }
  ASSERT_EQ(truth["Shape::area"], "intro 0") << readobj.str();
  // winedump: each field list's methods, then the structure naming its field list.
  const std::string types = CvtRun({PF_WINEDUMP, "dump", "-j", "debug", std::string(PF_W32DBG_KIT_DIR) + "/virt.exe"});
  std::map<std::string, std::map<std::string, std::string>> lists;
  std::map<std::string, std::string> structs;  // name -> field list
  std::istringstream in(types);
  std::string list;
  const std::regex listRe(R"re(^\s*([0-9a-f]+) => Fieldlist)re"),
      methodRe(R"re([Mm]ethod V1: '(\w+)' attr:\w+ ?([a-z ]*?) +type:[0-9a-f]+(?: vtable_offset:(\d+))?)re"),
      structRe(R"re(=> Struct V1 '(\w+)' .*fieldlist-type:([0-9a-f]+))re");
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, listRe)) list = m[1];
    else if (std::regex_search(line, m, methodRe)) {
      const std::string props = m[2];
      lists[list][m[1]] = props == "introducing virtual" ? "intro " + m[3].str() : props == "virtual" ? "virtual" : props.empty() ? "plain" : props;
    } else if (line.find("=>") != std::string::npos) list.clear();
    if (std::regex_search(line, m, structRe)) structs[m[1]] = m[2];
  }
  for (const auto& [name, fields] : structs)
    for (const auto& [method, props] : lists[fields]) ours[name + "::" + method] = props;
  for (const auto& [method, props] : truth) {
    if (method.find("::~") != std::string::npos) continue;
    EXPECT_EQ(ours[method], props) << method;
  }
  EXPECT_EQ(ours["Square::sides"], "virtual");
#endif
}

INSTANTIATE_TEST_SUITE_P(Kit, CvgenOracles, ::testing::Values("hello.exe", "kitdll.dll", "frames.exe", "objects.exe"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('.')); });

TEST(Cvgen, RefusesImagesItCannotConvert) {
  pftest::TempDir tree;
  const std::string dir = tree.host();
  std::string text = dir + "/text.exe";
  std::ofstream(text) << "not an image";
  EXPECT_NE(CvtRun({PF_CVGEN, text}).find("not an executable"), std::string::npos);
#ifdef PF_W32DBG_KIT_DIR
  // An image that already has CodeView is left as it is.
  std::string again = CvtRun({PF_CVGEN, std::string(PF_W32DBG_KIT_DIR) + "/hello.exe", dir + "/copy.exe"});
  EXPECT_NE(again.find("already has CodeView"), std::string::npos);
  std::ifstream copy(dir + "/copy.exe");
  EXPECT_FALSE(copy.good());
#endif
}

}  // namespace
