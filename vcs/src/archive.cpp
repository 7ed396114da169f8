// The archive store's records and file format (see archive.h).
#include "archive.h"

#include <pf/bytes.h>

#include <algorithm>
#include <cstring>

namespace vcslib {

namespace {

// Converts an archive between its in-memory records and its file bytes, and answers questions
// about revision numbers and labels. Serialize writes the fields in a fixed order and ends with a
// hash of everything before it. Parse checks that hash first, reads the fields in the same order,
// and then checks that the records fit together. Both directions must change together, along with
// kFormat if the layout changes. Lookups rely on revision numbers being unique, which Parse
// enforces, and Insert keeps them sorted.
constexpr char kMagic[8] = {'P', 'F', 'V', 'C', 'S', 'A', 'R', 'C'};
constexpr uint32_t kFormat = 1;

// The loop variable is unsigned so that bytes above 0x7F are not sign-extended before the XOR;
// otherwise the hash would depend on the compiler's char type.
uint32_t Fnv1a(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

void PutU16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
// Length and bytes are cut at the same 65535 limit, so an overlong text is shortened but the
// fields after it still line up.
void PutText16(std::string& out, std::string_view s) {
  PutU16(out, uint32_t(std::min<size_t>(s.size(), 0xFFFF)));
  out.append(s.substr(0, 0xFFFF));
}
void PutText32(std::string& out, std::string_view s) {
  PutU32(out, uint32_t(s.size()));
  out.append(s);
}

// The length is checked against what is left before any view is taken. A bad length marks the
// reader as failed, so callers can read several fields and test ok() once.
std::string_view Text32(pf::ByteReader& r) {
  uint32_t n = r.U32();
  if (!r.ok() || !r.Has(n)) {
    r.Fail();
    return {};
  }
  return r.View(n);
}

}  // namespace

std::string RevNum::Text() const {
  if (count == 4) return std::to_string(c[0]) + "." + std::to_string(c[1]) + "." + std::to_string(c[2]) + "." + std::to_string(c[3]);
  if (count == 2) return std::to_string(c[0]) + "." + std::to_string(c[1]);
  return std::string();
}

RevNum ParseRevision(std::string_view text) {
  RevNum n;
  int k = 0;
  size_t i = 0;
  while (true) {
    if (k == 4 || i >= text.size() || text[i] < '0' || text[i] > '9') return RevNum{};
    long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + (text[i] - '0');
      // Testing after each digit keeps the value at 327679 at most, so a long run of digits cannot
      // overflow.
      if (v > 32767) return RevNum{};
      ++i;
    }
    n.c[k++] = int(v);
    if (i == text.size()) break;
    if (text[i] != '.') return RevNum{};
    ++i;
  }
  if (k != 2 && k != 4) return RevNum{};
  n.count = k;
  return n;
}

int CompareRevisions(const RevNum& a, const RevNum& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.c[i] != b.c[i]) return a.c[i] < b.c[i] ? -1 : 1;
  }
  return 0;
}

const Revision* Archive::Find(const RevNum& n) const {
  for (const Revision& r : revisions)
    if (r.number.count == n.count && CompareRevisions(r.number, n) == 0) return &r;
  return nullptr;
}
Revision* Archive::Find(const RevNum& n) { return const_cast<Revision*>(static_cast<const Archive*>(this)->Find(n)); }

const Revision* Archive::LatestTrunk() const {
  const Revision* best = nullptr;
  for (const Revision& r : revisions)
    if (!r.number.branch() && (!best || CompareRevisions(r.number, best->number) > 0)) best = &r;
  return best;
}

const Label* Archive::FindLabel(std::string_view name) const {
  for (const Label& l : labels)
    if (l.name == name) return &l;
  return nullptr;
}

// Text that reads as a revision number is never tried as a label, even when no such revision
// exists. IsGoodLabel refuses labels of that form, so none becomes unreachable.
const Revision* Archive::Resolve(std::string_view revisionOrLabel) const {
  RevNum n = ParseRevision(revisionOrLabel);
  if (n.valid()) return Find(n);
  if (const Label* l = FindLabel(revisionOrLabel)) return Find(ParseRevision(l->revision));
  return nullptr;
}

bool Archive::HasBranches(const RevNum& trunk) const {
  if (trunk.branch()) return false;
  for (const Revision& r : revisions)
    if (r.number.branch() && r.number.c[0] == trunk.c[0] && r.number.c[1] == trunk.c[1]) return true;
  return false;
}

// Goes in before the first larger number, which keeps the list sorted. Duplicates are not refused
// here, so the caller must check with Find first. Inserting can move the revisions and invalidate
// pointers from Find, LatestTrunk or Resolve.
void Archive::Insert(Revision r) {
  auto at = std::find_if(revisions.begin(), revisions.end(),
                         [&](const Revision& x) { return CompareRevisions(x.number, r.number) > 0; });
  revisions.insert(at, std::move(r));
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|')
      return false;
  // Names the layer would fold to another (trailing dots and blanks) are refused too.
  return name.back() != '.' && name.back() != ' ';
}

bool IsGoodLabel(std::string_view label) {
  if (label.empty() || label.size() > 64 || ParseRevision(label).valid()) return false;
  for (unsigned char c : label)
    if (c < 0x20 || c == 0x7F) return false;
  return label.front() != ' ' && label.back() != ' ';
}

std::string Serialize(const Archive& a) {
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, kFormat);
  PutText16(out, a.workName);
  PutText32(out, a.description);
  PutU32(out, uint32_t(a.labels.size()));
  for (const Label& l : a.labels) {
    PutText16(out, l.name);
    PutText16(out, l.revision);
  }
  PutU32(out, uint32_t(a.locks.size()));
  for (const Lock& l : a.locks) {
    PutText16(out, l.user);
    PutText16(out, l.revision);
  }
  PutU32(out, uint32_t(a.revisions.size()));
  for (const Revision& r : a.revisions) {
    PutText16(out, r.number.Text());
    PutU32(out, r.time);
    PutText16(out, r.author);
    PutText32(out, r.comment);
    PutText32(out, r.text);
  }
  // The hash is worked out before PutU32 appends to the same string, so it covers all the bytes
  // before the check word and not the word itself.
  PutU32(out, Fnv1a(out));
  return out;
}

pf::Result<Archive> Parse(std::string_view bytes) {
  using pf::MakeError;
  // The smallest size accepted is 16 bytes: the mark, the format and the check word. This also
  // keeps both substr calls below within range.
  if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return MakeError("not an archive file");
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  pf::ByteReader tail(bytes.substr(bytes.size() - 4));
  if (tail.U32() != Fnv1a(body)) return MakeError("the archive's check word does not match (the file is damaged)");
  pf::ByteReader r(body);
  r.Skip(sizeof kMagic);
  if (r.U32() != kFormat) return MakeError("unknown archive format");
  Archive a;
  a.workName = std::string(r.CountedString16());
  a.description = std::string(Text32(r));
  if (!r.ok()) return MakeError("the archive ends early");
  if (!IsPlainName(a.workName)) return MakeError("the archive's work file name is not a plain file name");
  // Each entry takes at least four bytes, so a count larger than what is left is damage.
  uint32_t n = r.U32();
  if (n > r.remaining() / 4) return MakeError("the archive's label count is damaged");
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    // Braced initializers are evaluated left to right, so the name is read before the revision, as
    // Serialize wrote them.
    Label l{std::string(r.CountedString16()), std::string(r.CountedString16())};
    a.labels.push_back(std::move(l));
  }
  n = r.U32();
  if (!r.ok() || n > r.remaining() / 4) return MakeError("the archive's lock count is damaged");
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    Lock l{std::string(r.CountedString16()), std::string(r.CountedString16())};
    a.locks.push_back(std::move(l));
  }
  n = r.U32();
  // A revision takes at least 16 bytes: three lengths of 4, 2 and 2 bytes would not cover it, but
  // its two short lengths, two long ones and the time do (2 + 2 + 4 + 4 + 4).
  if (!r.ok() || n > r.remaining() / 16) return MakeError("the archive's revision count is damaged");
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    Revision rev;
    std::string_view number = r.CountedString16();
    rev.time = r.U32();
    rev.author = std::string(r.CountedString16());
    rev.comment = std::string(Text32(r));
    rev.text = std::string(Text32(r));
    // Leaves before the number is examined, so a cut-off file is reported as ending early and not
    // as holding a bad number.
    if (!r.ok()) break;
    rev.number = ParseRevision(number);
    if (!rev.number.valid()) return MakeError("the archive holds a bad revision number");
    if (a.Find(rev.number)) return MakeError("the archive holds a revision twice");
    a.Insert(std::move(rev));
  }
  if (!r.ok()) return MakeError("the archive ends early");
  if (!r.atEnd()) return MakeError("the archive has bytes after its last revision");
  // Labels come before revisions in the file, so whether each one names an existing revision can
  // be tested only now.
  for (const Label& l : a.labels) {
    if (!IsGoodLabel(l.name) || !a.Find(ParseRevision(l.revision)))
      return MakeError("the archive holds a label of no revision");
  }
  for (const Lock& l : a.locks) {
    if (l.user.empty()) return MakeError("the archive holds a lock of no user");
  }
  return a;
}

}  // namespace vcslib
