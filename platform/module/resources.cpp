// Resources of modules over the .RES image each module carries.
#include "pf/resource.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "pf/bytes.h"
#include "pfi/cp1252.h"
#include "pfi/module.h"
#include "pfi/resimage.h"

namespace pf::res {

namespace {

// One type or name field: an ordinal (0xFFFF and the number) or a terminated UTF-16 text; false
// when it runs past the header.
bool ReadId(pf::ByteReader& header, Id& id) {
  WORD w = header.U16();
  if (header.failed()) return false;
  // A first word of 0xFFFF marks an ordinal. Any other value is already the first character of a
  // text, and a leading 0 gives an empty text.
  if (w == 0xFFFF) {
    id.isOrdinal = true;
    id.ordinal = header.U16();
    return header.ok();
  }
  id.isOrdinal = false;
  id.text.clear();
  while (w != 0) {
    int c = UnicodeToAnsi(w);
    id.text += static_cast<char>(c < 0 ? '?' : c);
    w = header.U16();
    if (header.failed()) return false;
  }
  return true;
}

}  // namespace

std::vector<Entry> ParseImage(const BYTE* image, size_t size) {
  std::vector<Entry> out;
  if (!image) return out;
  // Entries are read while they lie wholly inside the image; the first damaged one ends the list.
  pf::ByteReader file(image, size);
  while (file.Has(8)) {
    size_t pos = file.position();
    DWORD dataSize = file.U32At(pos);
    DWORD headerSize = file.U32At(pos + 4);
    // headerSize counts the two size words read above, so the minimum of 16 covers them and two
    // ordinal ids. Without these bounds e.data and e.size could reach beyond the image.
    if (headerSize < 16 || !file.HasAt(pos, headerSize) || !file.HasAt(pos + headerSize, dataSize)) break;
    pf::ByteReader header = file.Slice(pos, headerSize);
    header.Skip(8);
    Entry e;
    if (!ReadId(header, e.type) || !ReadId(header, e.name)) break;
    // The ids vary in length, so the fixed fields start at the next multiple of 4 from the
    // header's start. An ordinal type and the name "DATA" end at 8 + 4 + 10 = 22, and the fields
    // begin at 24.
    header.Seek((header.position() + 3) & ~static_cast<size_t>(3));
    e.dataVersion = header.U32();
    e.memoryFlags = header.U16();
    e.language = header.U16();
    e.version = header.U32();
    e.characteristics = header.U32();
    if (header.failed()) break;
    e.data = image + pos + headerSize;
    e.size = dataSize;
    bool empty = e.type.isOrdinal && e.type.ordinal == 0 && e.name.isOrdinal && e.name.ordinal == 0;
    if (!empty) out.push_back(std::move(e));
    size_t next = pos + headerSize + dataSize;
    // The entry is already listed here, so a last one whose padding is missing is kept and only
    // the loop ends.
    if (!file.Seek((next + 3) & ~static_cast<size_t>(3))) break;
  }
  return out;
}

Id IdFromArg(LPCSTR arg) {
  Id id;
  // This test must come before arg is read as a string, since a small integer is not an address.
  // NULL comes back as ordinal 0.
  if (IS_INTRESOURCE(arg)) {
    id.isOrdinal = true;
    id.ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(arg));
    return id;
  }
  // "#5" becomes ordinal 5, while "#", "#5x" and "#70000" stay texts. Reading stops once n passes
  // 0xFFFF, so n cannot overflow.
  if (arg[0] == '#' && arg[1]) {
    unsigned long n = 0;
    const char* p = arg + 1;
    while (*p >= '0' && *p <= '9' && n <= 0xFFFF) n = n * 10 + static_cast<unsigned long>(*p++ - '0');
    if (!*p && n <= 0xFFFF) {
      id.isOrdinal = true;
      id.ordinal = static_cast<WORD>(n);
      return id;
    }
  }
  id.text = arg;
  return id;
}

bool SameId(const Id& a, const Id& b) {
  if (a.isOrdinal != b.isOrdinal) return false;
  return a.isOrdinal ? a.ordinal == b.ordinal : EqualNoCase(a.text, b.text);
}

}  // namespace pf::res

namespace {

using pf::res::Entry;

struct Found {
  HMODULE module;
  const Entry* entry;
};

// Guards Images() and Handles(). It is not recursive: ImageOf relies on Find holding it, and
// LoadStringA takes it twice in turn, never nested.
std::mutex g_lock;
// Parsed images by module handle (handles are never reused) and the HRSRC table.
struct Image {
  const BYTE* data = nullptr;
  size_t size = 0;
  const std::vector<Entry>* entries = nullptr;
  // Earlier parses stay alive: HRSRC values found in them remain good.
  std::vector<std::unique_ptr<std::vector<Entry>>> parses;
};
// The map is never deleted, so a lookup during static destruction at exit still finds it.
// Handles() does the same.
std::map<HMODULE, Image>& Images() {
  static auto* m = new std::map<HMODULE, Image>;
  return *m;
}
std::vector<Found>& Handles() {
  static auto* v = new std::vector<Found>;
  return *v;
}
constexpr uintptr_t kTag = 0x5E000000;  // HRSRC values: tag | table index + 1

// The parsed image of a module, parsed again when the module's image is not the one seen before
// (NULL stands for whichever program runs, and handles are never reused otherwise).
const std::vector<Entry>* ImageOf(HMODULE module) {
  const BYTE* data = nullptr;
  size_t size = 0;
  if (!pf::ModuleResourceImage(module, &data, &size)) return nullptr;
  Image& img = Images()[module];
  // The null check matters for a module without resources: its NULL and 0 equal the defaults of a
  // new Image. An empty parse is stored for it, because Find takes a null result to mean an
  // unknown module.
  if (!img.entries || img.data != data || img.size != size) {
    img.data = data;
    img.size = size;
    img.parses.push_back(std::make_unique<std::vector<Entry>>(pf::res::ParseImage(data, size)));
    img.entries = img.parses.back().get();
  }
  return img.entries;
}

// Collects the entries that match type and name, then picks one by language. A null `exact` means
// the caller named no language, and the choice starts at the neutral one.
HRSRC Find(HMODULE module, LPCSTR type, LPCSTR name, const WORD* exact) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(g_lock);
  const std::vector<Entry>* image = ImageOf(module);
  if (!image) return nullptr;  // ModuleResourceImage set the error
  if (image->empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  pf::res::Id t = pf::res::IdFromArg(type), n = pf::res::IdFromArg(name);
  std::vector<const Entry*> named;
  bool typeSeen = false;
  for (const Entry& e : *image) {
    if (!pf::res::SameId(e.type, t)) continue;
    typeSeen = true;
    if (pf::res::SameId(e.name, n)) named.push_back(&e);
  }
  if (named.empty()) {
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  auto pick = [&](auto pred) -> const Entry* {
    for (const Entry* e : named)
      if (pred(e->language)) return e;
    return nullptr;
  };
  const Entry* chosen = nullptr;
  if (exact) {
    WORD want = *exact;
    chosen = pick([&](WORD l) { return l == want; });
    // 0x0C07, for example, is tried as it is and then as 0x0007, the same primary language with a
    // neutral sublanguage.
    if (!chosen) chosen = pick([&](WORD l) { return l == MAKELANGID(PRIMARYLANGID(want), SUBLANG_NEUTRAL); });
  }
  WORD user = GetUserDefaultLangID();
  if (!chosen) chosen = pick([](WORD l) { return l == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL); });
  if (!chosen) chosen = pick([&](WORD l) { return l == user; });
  if (!chosen) chosen = pick([&](WORD l) { return PRIMARYLANGID(l) == PRIMARYLANGID(user); });
  if (!chosen) chosen = named.front();
  std::vector<Found>& h = Handles();
  // An entry found before keeps its slot, so a repeated search gives the same HRSRC. Slots are
  // never removed or reordered, because issued values are indexes into this table.
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i].module == module && h[i].entry == chosen) return reinterpret_cast<HRSRC>(kTag | (i + 1));
  h.push_back({module, chosen});
  return reinterpret_cast<HRSRC>(kTag | h.size());
}

const Entry* Lookup(HMODULE module, HRSRC info) {
  uintptr_t v = reinterpret_cast<uintptr_t>(info);
  std::lock_guard<std::mutex> g(g_lock);
  size_t i = v & 0xFFFFFF;
  // The first slot has the value 0x5E000001. Index 0 is never issued, so the bare tag is refused
  // like any untagged value.
  if ((v & ~static_cast<uintptr_t>(0xFFFFFF)) != kTag || i == 0 || i > Handles().size()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const Found& f = Handles()[i - 1];
  (void)module;  // the platform ignores a module that differs from the one the resource was found in
  return f.entry;
}

}  // namespace

PF_BEGIN_C

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return Find(module, type, name, nullptr); }

HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  return Find(module, type, name, &language);
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info) {
  const Entry* e = Lookup(module, info);
  if (!e) return nullptr;
  // The handle is the address of the bytes inside the module's image, not a copy. It is good only
  // while the module stays loaded, and there is nothing for FreeResource to release.
  return reinterpret_cast<HGLOBAL>(const_cast<BYTE*>(e->data));
}

LPVOID WINAPI LockResource(HGLOBAL data) { return reinterpret_cast<LPVOID>(data); }

DWORD WINAPI SizeofResource(HMODULE module, HRSRC info) {
  const Entry* e = Lookup(module, info);
  return e ? e->size : 0;
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int max) {
  if (!buffer || max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = '\0';
  // Strings are stored in blocks of 16, numbered from 1. Id 7000 is in block 437 + 1 = 438, at
  // position 7000 & 15 = 8.
  HRSRC info = FindResourceA(instance, MAKEINTRESOURCEA((id >> 4) + 1), RT_STRING);
  if (!info) return 0;
  const Entry* e = Lookup(instance, info);
  const BYTE* p = e->data;
  const BYTE* end = p + e->size;
  for (UINT i = 0; i < (id & 15); ++i) {
    if (end - p < 2) return 0;
    size_t n = static_cast<size_t>(p[0] | p[1] << 8);
    // Comparing in characters, after taking off the count word, keeps p from ever moving past end.
    // A damaged string before the wanted one ends the search.
    if (static_cast<size_t>(end - p - 2) / 2 < n) return 0;
    p += 2 + 2 * n;
  }
  if (end - p < 2) return 0;
  size_t n = static_cast<size_t>(p[0] | p[1] << 8);
  if (static_cast<size_t>(end - p - 2) / 2 < n) n = static_cast<size_t>(end - p - 2) / 2;
  if (n == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  p += 2;
  // One place is kept for the terminator: "Hello" with max 3 gives "He" and the answer 2.
  size_t copy = n < static_cast<size_t>(max - 1) ? n : static_cast<size_t>(max - 1);
  for (size_t i = 0; i < copy; ++i) {
    int c = pf::UnicodeToAnsi(static_cast<WCHAR>(p[2 * i] | p[2 * i + 1] << 8));
    buffer[i] = static_cast<char>(c < 0 ? '?' : c);
  }
  buffer[copy] = '\0';
  return static_cast<int>(copy);
}

PF_END_C
