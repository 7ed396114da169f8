// LZOpenFileA, LZRead, LZCopy and LZClose (see pf/lzexpand.h). A file opened for reading is read
// whole and, when it carries the SZDD signature, expanded at once; its handle then reads from
// memory. Handles of files opened for writing are the plain file handles.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "pf/bytes.h"
#include "pf/lzexpand.h"
#include "pfi/fileobj.h"

namespace pf::lzfiles {

constexpr uint8_t kSignature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t kWindow = 4096;
// Read handles live above every plain file handle value the layer gives out.
constexpr INT kFirstHandle = 0x40000000;

struct LzFile {
  std::string bytes;  // the expanded (or plain) contents
  size_t position = 0;
  bool damaged = false;
};

struct LzTable {
  std::mutex lock;
  std::map<INT, std::shared_ptr<LzFile>> files;
  INT next = kFirstHandle;
};

LzTable& LzHandles() {
  static LzTable table;
  return table;
}

std::shared_ptr<LzFile> Find(INT h) {
  LzTable& t = LzHandles();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.files.find(h);
  return it == t.files.end() ? nullptr : it->second;
}

bool ReadAll(HFILE f, std::string* out) {
  char buf[16384];
  while (true) {
    UINT got = _lread(f, buf, sizeof buf);
    if (got == UINT(HFILE_ERROR)) return false;
    if (got == 0) return true;
    out->append(buf, got);
  }
}

// Expands SZDD data; false when the data are damaged.
bool Expand(std::string_view file, std::string* out) {
  pf::ByteReader in(file);
  in.Skip(sizeof kSignature);
  uint8_t method = in.U8();
  in.U8();  // the missing last letter of the name
  uint32_t length = in.U32();
  if (!in.ok() || method != 'A') return false;
  // The expanded length comes from outside: reserve no more than the data can expand to.
  out->clear();
  out->reserve(std::min<size_t>(length, in.remaining() * 16 + 16));
  uint8_t window[kWindow];
  std::memset(window, ' ', sizeof window);
  size_t pos = kWindow - 16;
  while (!in.atEnd() && out->size() < length) {
    uint8_t control = in.U8();
    for (int bit = 0; bit < 8 && !in.atEnd(); ++bit) {
      if (control & (1u << bit)) {
        uint8_t c = in.U8();
        out->push_back(char(c));
        window[pos] = c;
        pos = (pos + 1) & (kWindow - 1);
      } else {
        uint8_t lo = in.U8();
        uint8_t hi = in.U8();
        if (!in.ok()) return false;  // a pair cut off at the end
        size_t from = lo | (size_t(hi & 0xF0) << 4);
        size_t count = size_t(hi & 0x0F) + 3;
        for (size_t i = 0; i < count; ++i) {
          uint8_t c = window[(from + i) & (kWindow - 1)];
          out->push_back(char(c));
          window[pos] = c;
          pos = (pos + 1) & (kWindow - 1);
        }
      }
      if (out->size() >= length) {
        out->resize(length);
        return true;
      }
    }
  }
  return out->size() == length;
}

}  // namespace pf::lzfiles

using namespace pf::lzfiles;

extern "C" {

INT WINAPI LZOpenFileA(LPSTR name, LPOFSTRUCT ofs, WORD style) {
  OFSTRUCT local;
  if (!ofs) ofs = &local;
  HFILE f = OpenFile(name, ofs, style);
  if (f == HFILE_ERROR) return LZERROR_BADINHANDLE;
  // Written, created, deleted or only parsed: the plain answer of OpenFile.
  if ((style & 3) != OF_READ || (style & (OF_CREATE | OF_DELETE | OF_PARSE | OF_EXIST))) return INT(f);
  auto file = std::make_shared<LzFile>();
  std::string raw;
  bool read = ReadAll(f, &raw);
  _lclose(f);
  if (!read) return LZERROR_READ;
  if (raw.size() >= sizeof kSignature && std::memcmp(raw.data(), kSignature, sizeof kSignature) == 0) {
    if (!Expand(raw, &file->bytes)) {
      file->bytes.clear();
      file->damaged = true;
    }
  } else {
    file->bytes = std::move(raw);
  }
  LzTable& t = LzHandles();
  std::lock_guard<std::mutex> g(t.lock);
  INT h = t.next++;
  t.files[h] = std::move(file);
  return h;
}

INT WINAPI LZRead(INT h, LPSTR buffer, INT count) {
  std::shared_ptr<LzFile> file = Find(h);
  if (!file) return LZERROR_BADINHANDLE;
  if (file->damaged) return LZERROR_READ;
  if (count < 0 || (!buffer && count > 0)) return LZERROR_BADVALUE;
  size_t n = std::min<size_t>(size_t(count), file->bytes.size() - file->position);
  if (n) std::memcpy(buffer, file->bytes.data() + file->position, n);
  file->position += n;
  return INT(n);
}

LONG WINAPI LZCopy(INT source, INT dest) {
  if (Find(dest)) return LZERROR_BADOUTHANDLE;
  std::shared_ptr<LzFile> file = Find(source);
  std::string plain;
  std::string_view bytes;
  if (file) {
    if (file->damaged) return LZERROR_READ;
    bytes = std::string_view(file->bytes).substr(file->position);
    file->position = file->bytes.size();
  } else {
    if (source < 0 || !ReadAll(HFILE(source), &plain)) return LZERROR_BADINHANDLE;
    bytes = plain;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    UINT chunk = UINT(std::min<size_t>(bytes.size() - done, 1 << 20));
    UINT wrote = _lwrite(HFILE(dest), bytes.data() + done, chunk);
    if (wrote == UINT(HFILE_ERROR) || wrote != chunk) return LZERROR_WRITE;
    done += chunk;
  }
  return LONG(done);
}

VOID WINAPI LZClose(INT h) {
  LzTable& t = LzHandles();
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (t.files.erase(h)) return;
  }
  if (h >= 0) _lclose(HFILE(h));
}

}  // extern "C"
