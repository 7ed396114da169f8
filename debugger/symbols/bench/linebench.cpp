// Benchmark of the line lookups (not a test): a generated symbol file of many modules with large
// line tables, asked the line of every row's address and the first address of every line of every
// file, through the line index and through a walk over the rows read from the file's page cache
// for each question (how lookups were answered before the index). Prints both times, their ratio
// and how many answers differ (none expected).
//   linebench [MODULES [ROWS]]   (defaults 50 modules, up to 2000 rows a block)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cvwrite.h"
#include "dbg/kernel.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace {

double LbSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One block of a module's line table as the walk sees it: where its offsets and lines lie.
struct LbBlock {
  uint32_t start, end, segBase;
  uint16_t pairs;
  uint32_t offsetsPos, linesPos;
};

// The blocks of a module's files, read from its line table.
std::vector<std::vector<LbBlock>> LbBlocks(uint16_t fileModule) {
  std::vector<std::vector<LbBlock>> files;
  FileIO::FileRec* f = SymRead::CurrentFile();
  uint32_t base = SymRead::Current()->moduleDir[fileModule].srcModule.pos;
  FileIO::SetPos(f, base);
  std::vector<uint32_t> fileAt(FileIO::ReadWord(f));
  FileIO::ReadWord(f);
  for (auto& a : fileAt) a = base + FileIO::ReadLong(f);
  for (uint32_t at : fileAt) {
    FileIO::SetPos(f, at);
    std::vector<LbBlock> blocks(FileIO::ReadWord(f));
    FileIO::ReadWord(f);
    std::vector<uint32_t> tables;
    for (size_t j = 0; j < blocks.size(); ++j) tables.push_back(base + FileIO::ReadLong(f));
    for (LbBlock& b : blocks) b.start = FileIO::ReadLong(f), b.end = FileIO::ReadLong(f);
    for (size_t j = 0; j < blocks.size(); ++j) {
      FileIO::SetPos(f, tables[j]);
      uint16_t segment = FileIO::ReadWord(f);
      blocks[j].pairs = FileIO::ReadWord(f);
      blocks[j].segBase = SymRead::TranslateSegment(segment, 0).offset;
      blocks[j].start += blocks[j].segBase, blocks[j].end += blocks[j].segBase;
      blocks[j].offsetsPos = tables[j] + 4;
      blocks[j].linesPos = blocks[j].offsetsPos + 4u * blocks[j].pairs;
    }
    files.push_back(std::move(blocks));
  }
  return files;
}

// The walk: the first block whose range holds the address, its first row not below it (the one
// before when above it). Answers the line and that row's address.
std::pair<uint16_t, uint32_t> LbWalkLine(const std::vector<std::vector<LbBlock>>& files, uint32_t want) {
  FileIO::FileRec* f = SymRead::CurrentFile();
  for (const auto& blocks : files) {
    for (const LbBlock& b : blocks) {
      if (want < b.start || want > b.end || !b.pairs) continue;
      FileIO::SetPos(f, b.offsetsPos);
      uint32_t prev = 0, k = 0, at = 0;
      for (; k < b.pairs; ++k, prev = at)
        if ((at = FileIO::ReadLong(f) + b.segBase) >= want) break;
      uint32_t taken = k == b.pairs ? k - 1 : (at == want || k == 0) ? k : k - 1;
      FileIO::SetPos(f, b.linesPos + 2 * taken);
      return {FileIO::ReadWord(f), k == b.pairs || taken != k ? prev : (at > want ? 0 : at)};
    }
  }
  return {0, 0xFFFFFFFFu};
}

// The walk: the first row of the line in the file.
uint32_t LbWalkAddr(const std::vector<std::vector<LbBlock>>& files, uint16_t file, uint16_t line) {
  FileIO::FileRec* f = SymRead::CurrentFile();
  for (const LbBlock& b : files[file - 1]) {
    FileIO::SetPos(f, b.linesPos);
    for (uint32_t k = 0; k < b.pairs; ++k) {
      if (FileIO::ReadWord(f) != line) continue;
      FileIO::SetPos(f, b.offsetsPos + 4 * k);
      return FileIO::ReadLong(f) + b.segBase;
    }
  }
  return 0xFFFFFFFFu;
}

}  // namespace

int main(int argc, char** argv) {
  int modules = argc > 1 ? atoi(argv[1]) : 50;
  int rows = argc > 2 ? atoi(argv[2]) : 2000;
  if (modules < 1 || modules > 30000 || rows < 1 || rows > 20000) {
    fprintf(stderr, "usage: linebench [MODULES (1-30000) [ROWS (1-20000)]]\n");
    return 2;
  }
  char tmp[MAX_PATH] = {};
  GetTempPathA(sizeof tmp, tmp);
  std::string path = std::string(tmp) + "linebench-" + std::to_string(GetCurrentProcessId()) + ".sym";
  auto tables = CvWrite::GeneratedLineTables(7, modules, rows);
  if (!CvWrite::WriteFile(path, CvWrite::GeneratedLinesFile(tables))) {
    fprintf(stderr, "linebench: cannot write %s\n", path.c_str());
    return 1;
  }
  FileIO::Init();
  FileIO::SetCacheSize(256);  // the debugger's default page cache
  Kernel::Init();
  dbg::TargetOps.putChar = [](uint32_t) {};
  ModTable::Init();
  uint8_t status = 9;
  if (ModTable::LoadSymbolFile(path, 1, &status) != modules) {
    fprintf(stderr, "linebench: %s gave status %u\n", path.c_str(), unsigned(status));
    return 1;
  }

  // The questions: every row's address and the byte after it; every (file, line) of the rows.
  size_t totalRows = 0, differ = 0, lineQuestions = 0, addrQuestions = 0;
  double walkLine = 0, indexLine = 0, walkAddr = 0, indexAddr = 0, walkModAddr = 0, indexModAddr = 0, builtModAddr = 0;
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    const auto& files = tables[ModTable::Get(m)->fileModuleNo - 1];
    std::vector<uint32_t> addrs;
    std::set<std::pair<uint16_t, uint16_t>> lines;
    for (size_t i = 0; i < files.size(); ++i)
      for (const auto& b : files[i].blocks)
        for (const auto& r : b.rows) {
          addrs.push_back(r.first), addrs.push_back(r.first + 1);
          lines.emplace(uint16_t(i + 1), r.second);
          ++totalRows;
        }
    lineQuestions += addrs.size();
    addrQuestions += lines.size();
    SymRead::UseModule(m);
    auto blocks = LbBlocks(ModTable::Get(m)->fileModuleNo);

    std::vector<std::pair<uint16_t, uint32_t>> walked, indexed;
    auto t0 = std::chrono::steady_clock::now();
    for (uint32_t a : addrs) walked.push_back(LbWalkLine(blocks, a));
    walkLine += LbSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (uint32_t a : addrs) {
      uint16_t file = 0, line = 0;
      dbg::TargetAddrRec exact;
      SymRead::FindLineByAddr(dbg::FlatAddr(a), &file, &line, &exact);
      indexed.emplace_back(line, exact.offset);
    }
    indexLine += LbSince(t0);
    differ += walked != indexed;

    std::vector<uint32_t> walkedAt, indexedAt;
    t0 = std::chrono::steady_clock::now();
    for (const auto& [file, line] : lines) walkedAt.push_back(LbWalkAddr(blocks, file, line));
    walkAddr += LbSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (const auto& [file, line] : lines) {
      dbg::TargetAddrRec a;
      SymRead::FindAddrByLine(file, line, &a);
      indexedAt.push_back(a.offset);
    }
    indexAddr += LbSince(t0);
    differ += walkedAt != indexedAt;

    // By module number and file name: every row of the module read for each question, as before.
    uint16_t fm = ModTable::Get(m)->fileModuleNo;
    std::vector<std::pair<uint16_t, uint32_t>> walkedMod, indexedMod;
    t0 = std::chrono::steady_clock::now();
    for (const auto& [file, line] : lines) {
      std::pair<uint16_t, uint32_t> best{0, 0xFFFFFFFFu};
      bool found = false;
      for (const SymRead::LineRow& r : SymRead::ModuleLines(fm))
        if (r.line == line && lstrcmpiA(r.file.c_str(), files[file - 1].name.c_str()) == 0 && (!found || r.offset < best.second))
          best = {r.segment, r.offset}, found = true;
      walkedMod.push_back(best);
    }
    walkModAddr += LbSince(t0);
    // Through the index: built by the first question, then asked again once it stands.
    auto askIndex = [&](std::vector<std::pair<uint16_t, uint32_t>>* answers) {
      auto from = std::chrono::steady_clock::now();
      for (const auto& [file, line] : lines) {
        std::pair<uint16_t, uint32_t> got{0, 0xFFFFFFFFu};
        SymRead::FindAddrByLine(fm, files[file - 1].name.c_str(), line, &got.first, &got.second);
        answers->push_back(got);
      }
      return LbSince(from);
    };
    indexModAddr += askIndex(&indexedMod);
    differ += walkedMod != indexedMod;
    std::vector<std::pair<uint16_t, uint32_t>> again;
    builtModAddr += askIndex(&again);
    differ += again != indexedMod;
  }
  SymRead::ForgetModule();
  SymRead::CloseAll();
  ModTable::Reset();
  DeleteFileA(path.c_str());

  auto report = [](const char* what, size_t n, double walk, double index, const char* built = "built on the first") {
    printf("%-44s %8zu questions: walk %8.3f s, index %8.3f s (%s), walk/index %.1f\n", what, n, walk, index, built,
           index > 0 ? walk / index : 0.0);
  };
  printf("%d modules, %zu line rows\n", modules, totalRows);
  report("line of an address (current module)", lineQuestions, walkLine, indexLine);
  report("first address of a line (current module)", addrQuestions, walkAddr, indexAddr);
  report("first address of a line (module number, name)", addrQuestions, walkModAddr, indexModAddr);
  report("  the same, asked again", addrQuestions, walkModAddr, builtModAddr, "built before");
  printf("modules whose answers differ: %zu\n", differ);
  return differ ? 1 : 0;
}
