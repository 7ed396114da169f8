// The Java breakpoint store (dbg/javabpt.h).
#include "dbg/javabpt.h"

#include <windows.h>

#include <list>
#include <vector>

#include "dbg/session.h"
#include "pf/bytes.h"

namespace JavaBptStore {
namespace {

// Holds the Java breakpoints in one list for the whole process and moves them to and from a small
// binary file. Load empties the list and remembers the file name even when it then fails, and Save
// writes to that remembered name, so a Load has to come first. Added entries go to the head, so
// each save and load reverses the order.
constexpr uint32_t kSignature = 0x1234736E;
constexpr uint32_t kVersion = 1;
constexpr size_t kTextMax = 259;

std::list<Entry> jb_entries;  // newest first
std::string jb_fileName;

bool Same(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }


}  // namespace

bool Has(const std::string& file, int32_t line) {
  for (const Entry& e : jb_entries)
    if (e.line == line && Same(e.file, file)) return true;
  return false;
}

// The class takes no part in the duplicate test: a second entry for the same file and line is
// dropped, and the answer is still true.
bool Add(const std::string& file, const std::string& klass, int32_t line) {
  if (Has(file, line)) return true;
  jb_entries.push_front({file.substr(0, kTextMax), klass.substr(0, kTextMax), line});
  return true;
}

bool Remove(const std::string& file, const std::string& klass, int32_t line) {
  for (auto it = jb_entries.begin(); it != jb_entries.end(); ++it)
    if (it->line == line && Same(it->file, file) && (klass.empty() ? it->klass.empty() : Same(it->klass, klass))) {
      jb_entries.erase(it);
      return true;
    }
  return false;
}

void Clear() { jb_entries.clear(); }
size_t Count() { return jb_entries.size(); }

// The pointer stays valid while its entry is in the list, as other insertions and removals do not
// move list nodes.
const Entry* Nth(size_t n) {
  for (const Entry& e : jb_entries)
    if (n-- == 0) return &e;
  return nullptr;
}

// Erasing yields the next position, so the walk goes on past a refused entry.
void Apply(const std::function<bool(const Entry&)>& place) {
  for (auto it = jb_entries.begin(); it != jb_entries.end();)
    it = place(*it) ? std::next(it) : jb_entries.erase(it);
}

std::string FileName(const std::string& projectPath) {
  std::string name = projectPath;
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  return name + ".JBP";
}

bool Load(const std::string& fileName) {
  Clear();
  jb_fileName = fileName;
  std::string bytes;
  if (fileName.empty() || !BptFile::ReadWhole(fileName, &bytes)) return false;
  pf::ByteReader r(bytes);
  if (r.U32() != kSignature || r.U32() != kVersion) return false;
  const uint32_t count = r.U32();
  std::vector<Entry> read;
  // Entries are gathered aside and added only when the whole file has been read, so a damaged file
  // leaves the list empty. The reader's state ends the loop early if the count is too large.
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    // Longer texts than an entry holds are cut; the rest of them is skipped.
    Entry e;
    e.file = std::string(r.TerminatedString()).substr(0, kTextMax);
    e.klass = std::string(r.TerminatedString()).substr(0, kTextMax);
    e.line = r.I32();
    if (r.ok()) read.push_back(std::move(e));
  }
  if (!r.ok()) return false;
  for (const Entry& e : read) Add(e.file, e.klass, e.line);
  return true;
}

bool Save() {
  if (jb_fileName.empty()) return false;
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  w.U32(kSignature);
  w.U32(kVersion);
  w.U32(uint32_t(jb_entries.size()));
  for (const Entry& e : jb_entries) {
    w.TerminatedString(e.file);
    w.TerminatedString(e.klass);
    w.U32(uint32_t(e.line));
  }
  DeleteFileA(jb_fileName.c_str());
  HANDLE f = CreateFileA(jb_fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  // A short write counts as a failure too.
  const bool ok = WriteFile(f, out.data(), DWORD(out.size()), &n, nullptr) && n == out.size();
  CloseHandle(f);
  return ok;
}

}  // namespace JavaBptStore
