// The archive store: one archive file per work file, holding its revisions (trunk a.b and branch
// a.b.c.d, each a whole text), version labels, locks by user name and a description.
//
// The file, little-endian:
//   "PFVCSARC" u32 format (1)
//   u16+bytes work file name (a plain name)   u32+bytes description
//   u32 labels, each u16+bytes label, u16+bytes revision
//   u32 locks, each u16+bytes user, u16+bytes revision (empty: the whole archive)
//   u32 revisions, each u16+bytes number, u32 packed check-in time, u16+bytes author,
//       u32+bytes comment, u32+bytes text
//   u32 check word: FNV-1a of every byte before it
// A file is written to a new temporary name beside it and renamed into place, so a half-written
// archive never replaces a good one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pf/result.h>

namespace vcslib {

// A revision number: two components (trunk) or four (branch), each a signed 16-bit number.
struct RevNum {
  std::array<int, 4> c{};
  int count = 0;  // 0: not a revision
  bool valid() const { return count == 2 || count == 4; }
  bool branch() const { return count == 4; }
  std::string Text() const;
};
// Strictly: digits separated by dots, two or four components, each 0..32767.
RevNum ParseRevision(std::string_view text);
// -1, 0, 1 comparing the four components (missing ones 0).
int CompareRevisions(const RevNum& a, const RevNum& b);

struct Revision {
  RevNum number;
  uint32_t time = 0;  // packed local time
  std::string author, comment, text;
};
struct Label {
  std::string name, revision;
};
struct Lock {
  std::string user, revision;
};

struct Archive {
  std::string workName, description;
  std::vector<Label> labels;
  std::vector<Lock> locks;
  std::vector<Revision> revisions;  // ordered by number

  const Revision* Find(const RevNum& n) const;
  Revision* Find(const RevNum& n);
  // The latest trunk revision, or null when there is none.
  const Revision* LatestTrunk() const;
  // A revision number or a label; null when neither names a revision.
  const Revision* Resolve(std::string_view revisionOrLabel) const;
  const Label* FindLabel(std::string_view name) const;
  // Whether a trunk revision has branch revisions off it.
  bool HasBranches(const RevNum& trunk) const;
  void Insert(Revision r);
};

// A name that stays in its folder: no separators, no drive, not "." or "..", no control characters.
bool IsPlainName(std::string_view name);
// A version label: non-empty, printable, no tab, not itself a revision number, at most 64 bytes.
bool IsGoodLabel(std::string_view label);

std::string Serialize(const Archive& a);
// The archive in `bytes`; a damaged or foreign file is an error naming what is wrong.
pf::Result<Archive> Parse(std::string_view bytes);

}  // namespace vcslib
