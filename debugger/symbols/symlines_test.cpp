// Line lookups on generated line tables of many modules: the current module's index (the line of
// an address with its entry, the first address of a line, and the entry stepping goes on from) and
// the first address of a line by module number, each against answers worked out from the tables.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cvwrite.h"
#include "dbg/kernel.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"

#include <gtest/gtest.h>

namespace {

using Tables = std::vector<std::vector<CvWrite::SourceFile>>;

// An entry of a table: where it is, what it holds. file 0: none.
struct SltEntry {
  uint16_t file = 0, line = 0;
  size_t block = 0, k = 0;
  uint32_t at = 0;
  bool beforeFirst = false;  // the address lies before the block's first entry
};

// The entry a reader of the tables gives for an address: the first block (files, then blocks, in
// order) with rows whose range holds it (of the address's segment when it has one); there the first
// row not below it, taken when equal or first, else the row before; past every row the last.
SltEntry SltLineOf(const std::vector<CvWrite::SourceFile>& files, const dbg::TargetAddrRec& a, uint32_t want) {
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = 0; j < files[i].blocks.size(); ++j) {
      const CvWrite::LineBlock& b = files[i].blocks[j];
      if (b.rows.empty() || (a.tag != dbg::AddrFlat && a.segment != b.segment)) continue;
      if (want < b.start || want > b.end) continue;
      SltEntry e;
      e.file = uint16_t(i + 1);
      e.block = j;
      size_t k = 0;
      while (k < b.rows.size() && b.rows[k].first < want) ++k;
      if (k == b.rows.size()) {
        e.k = k - 1;
      } else {
        e.k = (b.rows[k].first == want || k == 0) ? k : k - 1;
        e.beforeFirst = k == 0 && b.rows[0].first > want;
      }
      e.line = b.rows[e.k].second;
      e.at = b.rows[e.k].first;
      return e;
    }
  }
  return {};
}

// The first row of a line in a file (0: in every file, in order).
SltEntry SltAddrOf(const std::vector<CvWrite::SourceFile>& files, uint16_t file, uint16_t line) {
  for (size_t i = file ? file - 1u : 0; i < files.size() && (!file || i < file); ++i)
    for (size_t j = 0; j < files[i].blocks.size(); ++j)
      for (size_t k = 0; k < files[i].blocks[j].rows.size(); ++k)
        if (files[i].blocks[j].rows[k].second == line) return {uint16_t(i + 1), line, j, k, files[i].blocks[j].rows[k].first};
  return {};
}

class GeneratedLines : public ::testing::Test {
 protected:
  std::string path;
  Tables tables;
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    path = std::string(tmp) + "symlines-" + std::to_string(GetCurrentProcessId()) + ".sym";
    tables = CvWrite::GeneratedLineTables(34, 60, 40);
    Load(false);
  }
  void TearDown() override {
    Unload();
    DeleteFileA(path.c_str());
  }
  void Unload() {
    SymRead::ForgetModule();
    SymRead::CloseAll();
    ModTable::Reset();
  }
  // The tables as a symbol file whose modules have flat or segmented addresses.
  void Load(bool flat) {
    Unload();
    FileIO::Init();
    FileIO::SetCacheSize(16);
    Kernel::Init();
    dbg::TargetOps.putChar = [](uint32_t) {};
    ModTable::Init();
    ASSERT_TRUE(CvWrite::WriteFile(path, CvWrite::GeneratedLinesFile(tables, flat)));
    uint8_t status = 9;
    ASSERT_EQ(ModTable::LoadSymbolFile(path, 1, &status), tables.size());
  }
  // An entry's address as the index answers it: flat ones at the load address, segmented ones in
  // their block's segment.
  static dbg::TargetAddrRec Answer(uint8_t kind, uint16_t segment, uint32_t at, int64_t delta) {
    return kind == dbg::AddrFlat ? dbg::FlatAddr(uint32_t(at + delta)) : dbg::MakeAddr(kind, segment, at);
  }
  static std::string Text(const dbg::TargetAddrRec& a) {
    std::ostringstream o;
    o << int(a.tag) << ":" << std::hex << a.segment << ":" << a.offset;
    return o.str();
  }

  // NextLine from where the last lookup left the index gives the row after `e` in its block, or
  // nothing at the block's end.
  void ExpectNext(const std::vector<CvWrite::SourceFile>& files, const SltEntry& e, uint8_t kind, int64_t delta,
                  const std::string& at) {
    uint16_t file = 9, line = 9;
    dbg::TargetAddrRec next;
    SymRead::NextLine(&file, &line, &next);
    const auto& block = files[e.file - 1].blocks[e.block];
    if (e.k + 1 < block.rows.size()) {
      EXPECT_EQ(file, e.file) << at;
      EXPECT_EQ(line, block.rows[e.k + 1].second) << at;
      EXPECT_EQ(Text(next), Text(Answer(kind, block.segment, block.rows[e.k + 1].first, delta))) << at;
    } else {
      EXPECT_EQ(line, 0) << at;
      EXPECT_EQ(next.offset, 0xFFFFFFFFu) << at;
    }
  }
};

TEST_F(GeneratedLines, TheCurrentModulesIndexAnswersEveryAddressAndLineAsTheTablesSay) {
  size_t found = 0, lines = 0, beforeFirst = 0, segmented = 0;
  // Modules of segmented and of flat addresses; as read, then moved to a load address (flat
  // addresses are asked and answered at the load address).
  for (auto [flat, load] : {std::pair{false, 0u}, {false, 0x100000u}, {true, 0u}, {true, 0x100000u}}) {
    if (!load) Load(flat);
    bool failed = true;
    ModTable::RelocateModule(1, load, &failed);
    ASSERT_FALSE(failed);
    SymRead::ForgetModule();
    int64_t delta = load ? int64_t(load) - int64_t(SymRead::Current()->imageBase) : 0;
    for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
      ASSERT_TRUE(SymRead::UseModule(m));
      const auto& files = tables[ModTable::Get(m)->fileModuleNo - 1];
      uint8_t kind = ModTable::Get(m)->addrKind;
      ASSERT_EQ(kind, flat ? dbg::AddrFlat : dbg::AddrSegmented);
      ASSERT_EQ(SymRead::LineFileCount(), files.size());
      // Every row's address and its neighbours, every range's ends and beyond, flat and in each
      // segment.
      std::set<uint32_t> probes;
      for (const auto& f : files)
        for (const auto& b : f.blocks) {
          for (uint32_t p : {b.start - 1, b.start, b.end, b.end + 1}) probes.insert(p);
          for (const auto& r : b.rows)
            for (uint32_t p : {r.first - 1, r.first, r.first + 1}) probes.insert(p);
        }
      for (uint32_t p : probes) {
        for (uint16_t seg = 0; seg <= 3; ++seg) {
          dbg::TargetAddrRec a = seg ? dbg::MakeAddr(dbg::AddrSegmented, seg, p) : dbg::FlatAddr(uint32_t(p + delta));
          uint32_t want = seg ? p : (delta && a.offset >= delta ? uint32_t(a.offset - delta) : a.offset);
          std::ostringstream at;
          at << (flat ? "flat" : "segmented") << " module " << m << " load " << std::hex << load << " seg " << seg
             << " at " << a.offset;
          SltEntry e = SltLineOf(files, a, want);
          uint16_t file = 9, line = 9;
          dbg::TargetAddrRec exact;
          SymRead::FindLineByAddr(a, &file, &line, &exact);
          if (!e.file) {
            EXPECT_EQ(line, 0) << at.str();
            EXPECT_EQ(file, 1) << at.str();
            EXPECT_EQ(exact.offset, 0xFFFFFFFFu) << at.str();
            continue;
          }
          ++found, beforeFirst += e.beforeFirst, segmented += seg != 0;
          ASSERT_EQ(file, e.file) << at.str();
          ASSERT_EQ(line, e.line) << at.str();
          if (e.beforeFirst) {
            EXPECT_EQ(exact.tag, kind) << at.str();
            EXPECT_EQ(exact.offset, 0u) << at.str();
          } else {
            EXPECT_EQ(Text(exact), Text(Answer(kind, files[e.file - 1].blocks[e.block].segment, e.at, delta))) << at.str();
          }
          ExpectNext(files, e, kind, delta, at.str());
        }
      }
      // Every line of every file and of all files; asked again, the remembered answer leaves the
      // stepping place where the steps after the first answer put it.
      for (uint16_t f = 0; f <= files.size() + 1; ++f) {
        for (uint16_t l = 0; l <= 70; ++l) {
          std::ostringstream at;
          at << (flat ? "flat" : "segmented") << " module " << m << " load " << std::hex << load << " file " << f
             << " line " << std::dec << l;
          SltEntry e = SltAddrOf(files, f, l);
          dbg::TargetAddrRec a;
          SymRead::FindAddrByLine(f, l, &a);
          EXPECT_EQ(SymRead::HasCodeAtLine(f, l), e.file != 0) << at.str();
          if (!e.file) {
            EXPECT_EQ(a.offset, 0xFFFFFFFFu) << at.str();
            continue;
          }
          ++lines;
          std::string want = Text(Answer(kind, files[e.file - 1].blocks[e.block].segment, e.at, delta));
          ASSERT_EQ(Text(a), want) << at.str();
          SymRead::FindAddrByLine(f, l, &a);
          ExpectNext(files, e, kind, delta, at.str());
          SymRead::FindAddrByLine(f, l, &a);
          EXPECT_EQ(Text(a), want) << at.str();
          SltEntry after = e;
          ++after.k;
          if (after.k < files[e.file - 1].blocks[e.block].rows.size()) ExpectNext(files, after, kind, delta, at.str());
        }
      }
    }
  }
  // The tables hold every kind of answer.
  EXPECT_GT(found, 5000u);
  EXPECT_GT(beforeFirst, 10u);
  EXPECT_GT(segmented, 1000u);
  EXPECT_GT(lines, 1000u);
}

// The lowest offset of the line's rows in the module, in the named file only (any case) when
// one is given; of rows at one offset the first in the table.
bool SltPlainAddrOf(uint16_t module, const char* file, uint16_t line, uint16_t* segment, uint32_t* offset) {
  bool found = false;
  for (const SymRead::LineRow& r : SymRead::ModuleLines(module)) {
    if (r.line != line || (file && *file && lstrcmpiA(r.file.c_str(), file) != 0)) continue;
    if (!found || r.offset < *offset) *segment = r.segment, *offset = r.offset, found = true;
  }
  return found;
}

// The index's answer for a line of a module (in a named file), checked against the walk over the
// rows; true when there is one.
bool SltAsTheWalk(uint16_t module, const std::string& name, uint16_t line, uint16_t* segment, uint32_t* offset) {
  uint16_t plainSeg = 0;
  uint32_t plainOff = 0;
  bool plain = SltPlainAddrOf(module, name.c_str(), line, &plainSeg, &plainOff);
  bool got = SymRead::FindAddrByLine(module, name.c_str(), line, segment, offset);
  EXPECT_EQ(got, plain) << module << " " << name << " " << line;
  if (!plain || !got) return false;
  EXPECT_EQ(*segment, plainSeg) << module << " " << name << " " << line;
  EXPECT_EQ(*offset, plainOff) << module << " " << name << " " << line;
  return true;
}

TEST_F(GeneratedLines, TheFirstAddressOfALineByModuleIsTheLowestOfItsRows) {
  ASSERT_TRUE(SymRead::SelectSymbolFile(1));
  size_t found = 0;
  for (uint16_t m = 0; m <= tables.size() + 1; ++m) {
    std::vector<std::string> names = {"", "NOSUCH.C"};
    if (m >= 1 && m <= tables.size()) {
      for (const auto& f : tables[m - 1]) {
        names.push_back(f.name);
        std::string lower = f.name;
        for (char& c : lower) c = char(tolower(uint8_t(c)));
        names.push_back(lower);
      }
    }
    for (const std::string& name : names) {
      for (uint16_t l = 0; l <= 70; ++l) {
        uint16_t seg = 0;
        uint32_t off = 0;
        if (!SltAsTheWalk(m, name, l, &seg, &off)) continue;
        ++found;
      }
    }
    // A null name is every file.
    uint16_t seg = 0;
    uint32_t off = 0;
    uint16_t plainSeg = 0;
    uint32_t plainOff = 0;
    EXPECT_EQ(SymRead::FindAddrByLine(m, nullptr, 5, &seg, &off), SltPlainAddrOf(m, nullptr, 5, &plainSeg, &plainOff));
  }
  EXPECT_GT(found, 1000u);
}

// One source file may stand in a module's table under names that differ only in case (and in
// letters beyond ASCII): a name given then finds the rows of all of them, the lowest first, and
// nothing of a name that only starts like one of them.
TEST_F(GeneratedLines, AFileNameFindsTheRowsOfEveryFileOfThatNameInAnyCase) {
  size_t shared = 0;
  for (auto& files : tables) {
    if (files.size() < 2) continue;
    files[0].name += "\xC4";  // A with diaeresis in the ANSI code page
    std::string other = files[0].name;
    for (char& c : other) c = c == '\xC4' ? '\xE4' : char(tolower(uint8_t(c)));
    files.back().name = other;
    ++shared;
  }
  ASSERT_GT(shared, 20u);
  Load(false);
  ASSERT_TRUE(SymRead::SelectSymbolFile(1));
  size_t found = 0, fromLater = 0;
  for (uint16_t m = 1; m <= tables.size(); ++m) {
    const auto& files = tables[m - 1];
    std::vector<std::string> names;
    for (const auto& f : files) {
      names.push_back(f.name);
      std::string upper = f.name;
      for (char& c : upper) c = c == '\xE4' ? '\xC4' : char(toupper(uint8_t(c)));
      names.push_back(upper);
      names.push_back(f.name.substr(0, f.name.size() - 1));
    }
    for (const std::string& name : names) {
      for (uint16_t l = 0; l <= 70; ++l) {
        uint16_t seg = 0;
        uint32_t off = 0;
        if (!SltAsTheWalk(m, name, l, &seg, &off)) continue;
        ++found;
        // The answer came from the last file of that name, not the first.
        if (files.size() >= 2 && lstrcmpiA(name.c_str(), files[0].name.c_str()) == 0) {
          uint16_t firstSeg = 0;
          uint32_t firstOff = 0;
          bool inFirst = false;
          for (const auto& b : files[0].blocks)
            for (const auto& r : b.rows)
              if (r.second == l && (!inFirst || r.first < firstOff)) firstSeg = b.segment, firstOff = r.first, inFirst = true;
          if (!inFirst || firstOff > off || (firstOff == off && firstSeg != seg)) ++fromLater;
        }
      }
    }
  }
  EXPECT_GT(found, 1000u);
  EXPECT_GT(fromLater, 20u);
}

}  // namespace
