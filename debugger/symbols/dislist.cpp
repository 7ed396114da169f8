// The mixed source and assembly listing (sym/disasm.h): before the instruction at an address, a
// header line where a procedure starts and the source line whose code starts there; one source
// file stays open from line to line while the name does not change.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace Disasm {
// Builds a listing one row per call: ListLine first lets SourceLineAt write a text row for the
// address and decodes the instruction only when there is none. The shared record dl carries the
// progress between calls, so one address can give a procedure header, then its source line, then
// its instruction. It also holds the line-table entry being followed and the open source file.
// BeginListing comes before the first row and EndListing after the last, to restart the line
// search and close the file.
void ForgetSelectedModule();

namespace {
using dbg::TargetAddrRec;

struct DlState {
  ListState state = LookUp;
  bool hasLines = false;
  uint32_t currentSource = 0;
  // Set when the line-table entry below no longer fits, so that the next row searches by address
  // instead of stepping on from it.
  bool needLookUp = false;
  uint16_t file = 0, line = 0;
  TargetAddrRec lineAddr;
  std::string fileName;
  void* handle = nullptr;
  bool open = false;
} dl;

SourceFiles dl_files;

// Without a host: the whole file read from the disk, split into lines.
struct DlDiskFile {
  std::vector<std::string> lines;
};

void* DlDiskOpen(std::string& name) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  auto file = std::make_unique<DlDiskFile>();
  std::string text, line;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(h);
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      file->lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) file->lines.push_back(line);
  return file.release();
}
const char* DlDiskLine(void* handle, int index) {
  auto* f = static_cast<DlDiskFile*>(handle);
  return f && index >= 0 && size_t(index) < f->lines.size() ? f->lines[size_t(index)].c_str() : nullptr;
}
void DlDiskClose(void* handle) { delete static_cast<DlDiskFile*>(handle); }

// Each hook is chosen by itself and the handle from one goes to the others, so a host must set all
// three or none: the disk versions cast the handle to DlDiskFile.
void* DlOpen(std::string& name) { return dl_files.open ? dl_files.open(name) : DlDiskOpen(name); }
const char* DlLine(void* h, int index) { return dl_files.getLine ? dl_files.getLine(h, index) : DlDiskLine(h, index); }
void DlClose(void* h) {
  if (dl_files.close)
    dl_files.close(h);
  else
    DlDiskClose(h);
}

bool DlMixed() { return Options() & kMixedSource; }

// high is the last index of out, so the buffer needs high + 1 bytes; longer text is cut.
void DlCopy(char* out, uint16_t high, const std::string& text) {
  if (!out) return;
  const size_t n = text.size() < size_t(high) ? text.size() : size_t(high);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool DlSame(TargetAddrRec a, TargetAddrRec b) { return TargetArith::AddrEqual(a, b); }

// The module and procedure of an address, and the source file of its line table in the index.
void DlFind(TargetAddrRec a, uint32_t* index, uint16_t* proc) {
  *index = 0;
  *proc = ModTable::kNoProc;
  ModTable::FindProc(a, index, proc);
  if (*index & 0xFFFF) ModTable::FindSourceOfAddr(a, index);
}
}  // namespace

void SetListState(ListState state) { dl.state = state; }
void SetSourceFiles(SourceFiles files) { dl_files = std::move(files); }

void BeginListing() {
  if (DlMixed()) {
    if (dl.open) DlClose(dl.handle);
    // The name is cleared too, since GetSourceLine does not try again to open a name that has just
    // failed.
    dl.fileName.clear();
    dl.handle = nullptr;
    dl.open = false;
  }
  dl.needLookUp = true;
  ForgetSelectedModule();
}

void EndListing() {
  if (dl.open) {
    DlClose(dl.handle);
    dl.handle = nullptr;
    dl.open = false;
  }
  dl.needLookUp = false;
  ForgetSelectedModule();
}

std::string GetSourceLine(const std::string& name, uint16_t line, uint16_t size) {
  if (!dl.open && name != dl.fileName) {
    std::string opened = name;
    dl.handle = DlOpen(opened);
    dl.open = dl.handle != nullptr;
    dl.fileName = opened.empty() ? name : opened;
  } else if (dl.open && name != dl.fileName) {
    DlClose(dl.handle);
    std::string opened = name;
    dl.handle = DlOpen(opened);
    dl.open = dl.handle != nullptr;
    dl.fileName = opened.empty() ? name : opened;
  }
  if (!dl.open) return "Error: File open failed";
  const char* text = line ? DlLine(dl.handle, int(line) - 1) : nullptr;
  if (!text || !*text) return "Error: GetLine failed";
  std::string s(text, strnlen(text, 1024));
  // size counts the buffer, and text that reaches size - 1 is cut to size - 2: with 80, 79
  // characters become 78, while 78 stay.
  if (size >= 2 && s.size() >= size_t(size - 1)) s.resize(size - 2);
  return s;
}

bool SourceLineAt(char* insColumn, uint16_t insHigh, char* addrColumn, uint16_t addrHigh, TargetAddrRec a) {
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  bool found = false;
  if (dl.state == LookUp) {
    dl.hasLines = false;
    DlFind(a, &index, &proc);
    found = true;
    const uint16_t module = uint16_t(index & 0xFFFF);
    if (module) {
      if (ModTable::SameIndex(index, dl.currentSource)) {
        dl.hasLines = true;
      } else {
        dl.hasLines = SymRead::UseModule(module);
        dl.currentSource = index;
      }
      // At the first address of a procedure the header comes first; the new state keeps the next
      // call, still at this address, from writing it again.
      if (proc != ModTable::kNoProc && DlSame(ModTable::GetProcStart(module, proc), a)) {
        DlCopy(insColumn, insHigh, ModTable::GetProcName(module, proc) + ":");
        std::string blanks(a.tag == dbg::AddrSegmented ? 11 : 10, ' ');
        blanks.back() = char(0x81);
        DlCopy(addrColumn, addrHigh, blanks);
        dl.state = AfterHeader;
        return true;
      }
    }
  } else if (dl.state == AfterHeader) {
    dl.state = LookUp;
  }
  if (dl.state == LookUp && dl.hasLines) {
    // In the call after a header nothing has been searched yet: index and proc are local and do
    // not outlast a call.
    if (!found) DlFind(a, &index, &proc);
    const uint16_t module = uint16_t(index & 0xFFFF);
    TargetAddrRec w = a;
    if (!TargetArith::ProtectedRules() && module && proc != ModTable::kNoProc) {
      // Real mode: the address in the segment of its procedure's start.
      const TargetAddrRec start = ModTable::GetProcStart(module, proc);
      w.segment = start.segment;
      // With a = 1010:0005 and a start in segment 1000 the offset becomes 0005h + 16 * 10h =
      // 0105h, the same byte as 1000:0105.
      w.offset = a.offset + 16u * uint32_t(a.segment - start.segment);
    }
    if (dl.needLookUp) {
      // The line-table entry that holds the address is followed (not the line's first entry: the
      // code of a line in several pieces, a loop's condition for one, shows at each piece).
      SymRead::FindLineByAddr(w, &dl.file, &dl.line, &dl.lineAddr);
      if (dl.line == 0) return false;
    }
    // The listing has passed the entry: a flat one is searched anew on the next call, any other
    // steps to the next line. An entry still ahead is kept until the listing reaches it.
    if (dl.lineAddr.tag != dbg::AddrInvalid && TargetArith::AddrLess(dl.lineAddr, w)) {
      if (dl.lineAddr.tag == dbg::AddrFlat) {
        dl.needLookUp = true;
        return false;
      }
      SymRead::NextLine(&dl.file, &dl.line, &dl.lineAddr);
      if (dl.line == 0) {
        dl.needLookUp = true;
        return false;
      }
    }
    dl.needLookUp = dl.lineAddr.tag == dbg::AddrInvalid;
    if (!DlSame(dl.lineAddr, a)) return false;
    char number[24];
    snprintf(number, sizeof number, "%*u \x81", dl.lineAddr.tag == dbg::AddrSegmented ? 9 : 8, unsigned(dl.line));
    DlCopy(addrColumn, addrHigh, number);
    if (!module) return false;
    const std::string name = ModTable::GetSourceName(index).substr(0, 259);
    DlCopy(insColumn, insHigh, GetSourceLine(name, dl.line, uint16_t(insHigh + 1)));
    dl.state = AfterSource;
    SymRead::NextLine(&dl.file, &dl.line, &dl.lineAddr);
    if (dl.lineAddr.tag == dbg::AddrInvalid) dl.needLookUp = true;
    return true;
  }
  // The source line was the last row, so this call leaves the address to its instruction and the
  // next one looks up again.
  if (dl.state == AfterSource) dl.state = LookUp;
  return false;
}

// A text row leaves length at 0, so the caller stays at the address and asks again; code is filled
// only with an instruction, with at most 16 bytes.
void ListLine(TargetAddrRec a, uint16_t* length, uint8_t* code, uint16_t codeSize, char* addrColumn, uint16_t addrHigh,
              char* insColumn, uint16_t insHigh) {
  *length = 0;
  if (DlMixed() && SourceLineAt(insColumn, insHigh, addrColumn, addrHigh, a)) return;
  InstructionAt(a, length, addrColumn, addrHigh, insColumn, insHigh, false, nullptr, 0);
  if (code) std::memcpy(code, CodeBytes(), codeSize < 16 ? codeSize : 16);
}

}  // namespace Disasm
