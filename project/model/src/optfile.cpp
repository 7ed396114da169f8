// The option file: both option sets with their per-file options and the DLL list, its
// version-gated reader (versions 0 to 27, the older text and per-file layouts), its writer, the
// default sets of the environment and the import of the older headerless option files.
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileopts.h"
#include "optforms.h"
#include "roster_options.h"

namespace optfile {

// Latches failure: `ok` turns false on the first short write and nothing sets it back, so callers
// can issue a long run of writes and test it once at the end. It does not own `f`; opening and
// closing stay with the caller.
struct Writer {
  FILE* f;
  bool ok = true;
  void Bytes(const void* p, std::size_t n) {
    if (n && std::fwrite(p, 1, n, f) != n) ok = false;
  }
  // Stores the low 16 bits, low byte first, whatever the host's byte order; higher bits are
  // dropped. 1348 (0x0544) goes out as 44 05.
  void Word(uint32_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF)};
    Bytes(b, 2);
  }
  // The length prefix is a 16-bit word, so a block has to stay below 65536 bytes for Reader::Field
  // to find the end of it.
  void Field(const void* p, std::size_t n) {
    Word(static_cast<uint32_t>(n));
    Bytes(p, n);
  }
};

// Mirror of Writer. After the first failure further reads leave the file position and the target
// alone, so a record can be read straight through and `ok` tested afterwards.
struct Reader {
  FILE* f;
  bool ok = true;  // false once the file ended early or a read failed
  int mismatches = 0;
  bool Bytes(void* p, std::size_t n) {
    if (!ok) return false;
    if (n && std::fread(p, 1, n, f) != n) ok = false;
    return ok;
  }
  // Gives 0 on failure, which looks like a stored 0. Callers for whom the two differ have to test
  // `ok` as well.
  uint16_t Word() {
    unsigned char b[2] = {0, 0};
    if (!Bytes(b, 2)) return 0;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  // A length word and that many bytes; at most `size` of them are stored into the member.
  void Field(void* p, std::size_t size) {
    uint16_t n = Word();
    if (!ok) return;
    if (n != size) ++mismatches;
    // Lets a block change length between versions. A stored 20 bytes for a 16-byte member keeps 16
    // and discards 4; a stored 12 bytes fills the first 12 and the last 4 keep what the member
    // held before the call.
    std::size_t keep = n < size ? n : size;
    if (!Bytes(p, keep)) return;
    // The surplus must be consumed, or the next length word would be taken from the middle of this
    // block. It is read in pieces of at most 256 bytes.
    for (std::size_t rest = n - keep; rest > 0 && ok;) {
      unsigned char skip[256];
      std::size_t k = rest < sizeof skip ? rest : sizeof skip;
      Bytes(skip, k);
      rest -= k;
    }
  }
  void Skip(std::size_t n) {
    std::vector<unsigned char> tmp(n);
    Bytes(tmp.data(), n);
  }
};

// Moves single bits to their new places and folds bits 1, 2 and 7 into one number: neither bit 1
// nor 2 gives 0, bit 1 alone gives 1, and the other cases give 4 with bit 7 set or 2 without. For
// example 0x244 (bits 9, 6 and 2) becomes flags 6 and debugInfo 2.
tagDEBUG_OPT FromOldDebug(uint32_t d) {
  tagDEBUG_OPT out{0, 0};
  if (d & (1u << 6)) out.debugFlags |= 2;
  if (d & (1u << 9)) out.debugFlags |= 4;
  if (d & (1u << 5)) out.debugFlags |= 1;
  bool b1 = d & 2u, b2 = d & 4u;
  if (!b1 && !b2)
    out.debugInfo = 0;
  else if (b1 && !b2)
    out.debugInfo = 1;
  else
    out.debugInfo = (d & (1u << 7)) ? 4 : 2;
  return out;
}

// Rebuilds the prolog flags from the single word that files before version 5 carry. Bit 1 of the
// result is set regardless of the input, and old bit 11 feeds both bit 6 and bit 8. For example
// 0x808 (bits 3 and 11) gives 1 + 2 + 0x40 + 0x100 = 0x143.
uint32_t LegacyPrologFlags(uint32_t l) {
  auto bit = [&](int b) { return (l >> b) & 1u; };
  return bit(3) | (1u << 1) | (bit(10) << 2) | (bit(1) << 3) | (bit(4) << 4) | (bit(7) << 5) | (bit(11) << 6) | (bit(11) << 8);
}

// The per-file text fields, in their stored order.
constexpr int kPerFileFields[] = {varopt::kIncludeHeader, varopt::kTemplates, varopt::kCodeSegment, varopt::kPchDirectory,
                                  varopt::kDefines, varopt::kPchName, varopt::kEmbedLibrary};

// The older text layout: object offset, size, first version that stores it, new body offset
// (-1 not converted), copied whole with its header.
struct OldField {
  int object, size, since, target;
  bool whole;
};
// The order of the rows is the order of the bytes in files before version 21, because
// ReadOldObject reads them one after another; moving a row breaks those files. Offsets in the
// first column are places in the rebuilt object, and those in the fourth are places in today's
// body.
constexpr OldField kOldFields[] = {
    {4, 130, 0, -1, false},      {134, 130, 0, 0, false},     {264, 130, 0, 262, false},   {394, 66, 0, 392, false},
    {460, 130, 0, 458, false},   {590, 130, 0, 720, false},   {720, 130, 0, 850, false},   {850, 130, 0, 980, false},
    {980, 130, 0, 1110, false},  {1110, 130, 0, 2136, false}, {1240, 130, 0, 2398, false}, {1370, 1026, 0, 2660, false},
    {2396, 130, 0, 3686, false}, {2526, 130, 0, 4712, false}, {2656, 130, 0, 4974, false}, {2786, 66, 0, 5236, false},
    {2852, 130, 0, 5302, false}, {2982, 130, 0, 5564, false}, {3112, 130, 0, 5694, false}, {3242, 130, 0, 5824, false},
    {3372, 130, 0, 6850, false}, {3502, 130, 0, 6980, false}, {3632, 130, 0, 7110, false}, {3762, 130, 0, 7372, false},
    {3892, 130, 0, 7502, false}, {4022, 130, 1, 7632, false}, {4152, 130, 1, 8658, false}, {4282, 257, 3, 9684, false},
    {4539, 257, 8, 9941, false}, {4796, 130, 9, 10967, false}, {4926, 1026, 16, 11229, true}, {5952, 1026, 16, 12255, true},
    {6978, 130, 19, 13281, false},
};
// The end of the last row above: 6978 + 130.
constexpr int kOldObjectSize = 7108;

// Version 16 stored the two whole-copied fields with 257 bytes instead of 1026. Reading the larger
// size there would swallow the data that follows.
int OldSize(const OldField& f, int version) { return (version == 16 && f.whole) ? 257 : f.size; }

// Reads the older layout of versions before 23 into a 7108-byte object.
void ReadOldObject(Reader& r, int version, std::vector<unsigned char>& obj) {
  // Zeroing first means that fields a version did not store yet, and the tails of shortened ones,
  // convert to empty text.
  obj.assign(kOldObjectSize, 0);
  // Versions 21 and 22 hold the object as one length-prefixed block without its first 4 bytes,
  // hence the shifted target. Earlier ones have a leading word, which is dropped, and then the
  // bare fields without lengths.
  if (version >= 21) {
    r.Field(obj.data() + 4, kOldObjectSize - 4);
    return;
  }
  r.Word();
  for (const OldField& f : kOldFields)
    if (version >= f.since) r.Bytes(obj.data() + f.object, static_cast<std::size_t>(OldSize(f, version)));
  // Before version 3 the field at 4282 was not stored, so the text of the first row, which has no
  // target of its own, takes its place and is converted from there to body offset 9684.
  if (version < 3) std::memcpy(obj.data() + 4282, obj.data() + 4, 130);
}

void CopyOldText(const std::vector<unsigned char>& obj, const OldField& f, tagALL_VAROPT& v) {
  const varopt::Field* nf = varopt::FieldAt(f.target);
  if (!nf) return;
  // Fields marked whole are copied with their two header bytes, limited to the smaller of the two
  // sizes, and the last byte is forced to zero because the source may fill the field completely.
  if (f.whole) {
    std::size_t n = static_cast<std::size_t>(f.size < nf->size ? f.size : nf->size);
    std::memcpy(v.body + f.target, obj.data() + f.object, n);
    v.body[f.target + nf->size - 1] = 0;
    return;
  }
  // Skips the two header bytes and bounds the search for the terminator to the old field, since a
  // stored text may lack one. CopyField then cuts it to the new room if needed; the header bytes
  // of the new field are left alone.
  std::string text(reinterpret_cast<const char*>(obj.data() + f.object + 2), strnlen(reinterpret_cast<const char*>(obj.data() + f.object + 2), static_cast<std::size_t>(f.size - 2)));
  roster::CopyField(v.Text(f.target), static_cast<std::size_t>(nf->size - 2), text.c_str());
}

// The sequence of calls is the file format: ReadSetRecord reads the same items in the same order,
// so an item added, moved or resized here needs the matching version test there. Expects the set
// to be selected already, as WriteOptionSets does.
void WriteSetRecord(Writer& w, tagOPTION_SET& set) {
  tagALL_OPT& o = set.opt;
  w.Field(&o.source, 16);
  w.Field(&o.model, 8);
  w.Field(&o.optimize, 8);
  // This word and the 4-byte zero after it hold the place of items the reader still expects; the
  // second is where it looks for the old prolog flags, which it uses for versions before 5.
  w.Word(0);
  uint32_t zero = 0;
  w.Field(&zero, 4);
  w.Field(o.oldCodeGen, 16);
  w.Field(&o.output, 12);
  w.Field(&o.oldWarningMask, 4);
  w.Field(&o.debug, 8);
  w.Word(static_cast<uint32_t>(o.browseInfo));
  w.Field(&o.link, 112);
  w.Field(&o.java, 1348);
  w.Field(&o.def, 40);
  // The password is blanked in a copy, so it stays out of the file while the set in memory keeps
  // it for the session.
  tagMAKE_OPT make = o.make;
  std::memset(make.remotePassword, 0, sizeof make.remotePassword);
  w.Field(&make, 48);
  w.Field(&o.rc, 20);
  w.Field(&o.debugger, 48);
  w.Word(static_cast<uint32_t>(o.vcsLinear));
  w.Field(&o.vcsFlags, 4);
  w.Word(static_cast<uint32_t>(o.targetType));
  w.Field(&o.oldLibraryFlags, 4);
  // The list has no count: a 1 comes before each record and a 0 after the last, so an empty list
  // is a single 0.
  for (sFileLevelOptions* r = set.fileOptions; r; r = r->next) {
    w.Word(1);
    w.Field(r->fileName, 260);
    w.Word(static_cast<uint32_t>(static_cast<uint16_t>(r->number)));
    w.Word(r->mark);
    w.Field(&r->source, 16);
    w.Field(&r->optimize, 8);
    w.Field(&r->codeGen, 20);
    w.Field(&r->output, 12);
    w.Field(&r->warningMask, 4);
    w.Field(&r->debug, 8);
    r->textOptions->Write(w.f);
    // The text block writes to the stream through a Writer of its own, so a failure there has to
    // be picked up from the stream's error flag.
    if (std::ferror(w.f)) w.ok = false;
  }
  w.Word(0);
  w.Word(static_cast<uint32_t>(o.autoParse));
  w.Word(static_cast<uint32_t>(o.buildable));
  w.Field(&o.lib, 8);
  w.Word(o.isDebugSet);
  w.Word(static_cast<uint32_t>(o.projectWord1));
  w.Word(static_cast<uint32_t>(o.projectWord2));
  w.Word(static_cast<uint32_t>(o.projectWord3));
  w.Word(o.projectHalf1);
  w.Word(o.projectHalf2);
  w.Field(&o.libraryFlags, 4);
  w.Field(&o.prolog, 16);
  w.Field(&o.warningMask, 4);
  w.Field(&o.codeGen, 20);
  // Announces that the DLL list follows. The list belongs to both sets together, so the file
  // carries it twice with the same content.
  w.Word(1);
  w.Field(roster::DllList(), 4096);
  w.Word(static_cast<uint32_t>(o.parseSystemFiles));
  w.Word(o.charSet);
  w.Word(o.charSetSpare);
  w.Field(&o.project, 36);
  set.var.Write(w.f);
  if (std::ferror(w.f)) w.ok = false;
}

// Fills a record that already exists, either one linked into the current set or a throwaway one,
// and must consume exactly the bytes of one stored record in both cases.
void ReadFileRecord(Reader& r, sFileLevelOptions& rec, int version) {
  if (version >= 24)
    r.Field(rec.fileName, sizeof rec.fileName);
  else
    r.Field(rec.fileName, 256);
  // The name comes from the file and may fill the array without a terminator.
  rec.fileName[sizeof rec.fileName - 1] = '\0';
  rec.number = static_cast<int16_t>(r.Word());
  rec.mark = r.Word();
  r.Field(&rec.source, 16);
  r.Field(&rec.optimize, 8);
  r.Field(&rec.codeGen, 20);
  r.Field(&rec.output, 12);
  r.Field(&rec.warningMask, 4);
  if (version >= 26) {
    r.Field(&rec.debug, 8);
  } else {
    uint32_t d = 0;
    r.Field(&d, 4);
    rec.debug = FromOldDebug(d);
  }
  rec.textOptions->Read(r.f, static_cast<uint16_t>(version));
  // The text block has a Reader of its own, so an early end is seen here through the stream's
  // flags rather than through `r`.
  if (std::ferror(r.f) || std::feof(r.f)) r.ok = false;
}

// One set record into the current set.
void ReadSetRecord(Reader& r, tagOPTION_SET& set, int version, int index) {
  // Reads what WriteSetRecord writes, with a branch wherever an older version stored less or
  // something different. Items a version lacks are given a value here, so that nothing is left
  // over from the set that was in memory before.
  tagALL_OPT& o = set.opt;
  r.Field(&o.source, 16);
  if (version < 25) o.source.sourceFlags &= ~(1u << 11);
  r.Field(&o.model, 8);
  r.Field(&o.optimize, 8);
  r.Word();
  uint32_t legacyProlog = 0;
  // Kept aside because the choice between this word and the full prolog block comes much later in
  // the record.
  r.Field(&legacyProlog, 4);
  r.Field(o.oldCodeGen, 16);
  r.Field(&o.output, 12);
  r.Field(&o.oldWarningMask, 4);
  if (version >= 26) {
    r.Field(&o.debug, 8);
  } else {
    uint32_t d = 0;
    r.Field(&d, 4);
    o.debug = FromOldDebug(d);
  }
  o.browseInfo = r.Word();
  r.Field(&o.link, 112);
  // The number and name texts arrive as raw bytes, so their last byte is forced to zero before
  // anyone treats them as strings.
  o.link.stackSize[13] = o.link.baseAddress[13] = o.link.exeVersion[13] = o.link.segmentAlign[13] = '\0';
  o.link.packCodeSize[5] = o.link.packDataSize[5] = o.link.entryPoint[31] = '\0';
  if (version >= 27) {
    r.Field(&o.java, 1348);
  } else {
    // Before version 27 there is no Java block in the file. The low seven flag bits are cleared
    // and the texts get the same sizes as the default sets.
    o.java.javaFlags &= ~0x7Fu;
    roster::CopyField(o.java.javaCStack, 14, "128k");
    roster::CopyField(o.java.javaStack, 14, "400k");
    roster::CopyField(o.java.javaInitialHeap, 14, "1m");
    roster::CopyField(o.java.javaMaxHeap, 14, "16m");
    o.java.javaText[0] = '\0';
    std::memset(o.java.javaBuffer, 0, sizeof o.java.javaBuffer);
  }
  r.Field(&o.def, 40);
  o.def.heapSize[13] = '\0';
  r.Field(&o.make, 48);
  if (o.make.remotePassword[0]) {
    // A password found in an older file goes to the user's own store and leaves the file.
    o.make.remotePassword[sizeof o.make.remotePassword - 1] = '\0';
    roster::StorePassword(o.make.remotePassword);
    std::memset(o.make.remotePassword, 0, sizeof o.make.remotePassword);
  }
  // Bit 5 has no stored value before version 15; both sets, release included, take it from the
  // debug defaults, and the other bits stay as read.
  if (version < 15) {
    o.make.makeFlags = (o.make.makeFlags & ~(1u << 5)) | (roster::DebugDefaults().make.makeFlags & (1u << 5));
  }
  r.Field(&o.rc, 20);
  r.Field(&o.debugger, 48);
  o.debugger.dbgNode[22] = '\0';
  o.vcsLinear = r.Word();
  r.Field(&o.vcsFlags, 4);
  o.targetType = r.Word();
  r.Field(&o.oldLibraryFlags, 4);
  for (;;) {
    uint16_t more = r.Word();
    // A failed read also yields 0, but testing `ok` as well keeps the end of the loop independent
    // of that.
    if (!r.ok || more == 0) break;
    sFileLevelOptions* rec = AddNewFileLevelOptionsStruct("");
    // Without a new record the stored one is still read, into a scratch record, so that the items
    // after it are found at the right place.
    if (!rec) {
      sFileLevelOptions scratch;
      ReadFileRecord(r, scratch, version);
    } else {
      ReadFileRecord(r, *rec, version);
    }
  }
  o.autoParse = r.Word();
  o.buildable = r.Word();
  r.Field(&o.lib, 8);
  // The stored debug mark is consumed and ignored; the position in the file decides, the second
  // set being the debug one.
  r.Word();
  o.isDebugSet = index == 1 ? 1 : 0;
  if (version >= 1) {
    o.projectWord1 = r.Word();
    o.projectWord2 = r.Word();
    o.projectWord3 = r.Word();
  } else {
    o.projectWord1 = o.projectWord2 = o.projectWord3 = 0;
  }
  if (version >= 2) {
    o.projectHalf1 = r.Word();
    o.projectHalf2 = r.Word();
  } else {
    o.projectHalf1 = o.projectHalf2 = 0;
  }
  // Before version 4 only the old flags exist, and just their low five bits carry over.
  if (version >= 4)
    r.Field(&o.libraryFlags, 4);
  else
    o.libraryFlags = o.oldLibraryFlags & 0x1Fu;
  if (version >= 5) {
    r.Field(&o.prolog, 16);
  } else {
    o.prolog.prologMode = o.prolog.prologGeneration = o.prolog.prologStyle = 0;
    o.prolog.prologFlags = LegacyPrologFlags(legacyProlog);
  }
  if (version >= 6) {
    r.Field(&o.warningMask, 4);
    r.Field(&o.codeGen, 20);
  } else {
    // The old code generation block is 16 bytes long, 4 fewer than the present one. It fills the
    // front, and the remaining member is set to zero explicitly.
    o.warningMask = o.oldWarningMask;
    std::memcpy(&o.codeGen, o.oldCodeGen, 16);
    o.codeGen.libraryRefs = 0;
  }
  if (version >= 7) {
    // The list is shared, so the copy read with the second set replaces the one read with the
    // first.
    if (r.Word() == 1) r.Field(roster::DllList(), 4096);
  }
  o.parseSystemFiles = version >= 18 ? r.Word() : 1;
  if (version >= 27) {
    o.charSet = r.Word();
    o.charSetSpare = r.Word();
    r.Field(&o.project, 36);
  } else {
    o.charSet = o.charSetSpare = 0;
    std::memset(&o.project, 0, sizeof o.project);
  }
  if (version < 26) o.codeGen.libraryRefs &= ~6u;
  // Skipped after a failure, because this call makes a fresh Reader that does not know of it and
  // would read on from wherever the file stands.
  if (r.ok && set.var.Read(r.f, static_cast<uint16_t>(version)) != 0) r.ok = false;
  if (std::ferror(r.f)) r.ok = false;
}

// Brings the character set number in line with the defines and rewrites the define in its `=1`
// form. With both defines present the second test wins and charSet ends as 2; with neither, the
// number read from the file stays.
void CharSetDefines(tagOPTION_SET& set) {
  char* defs = set.var.Text(varopt::kDefines);
  if (RemoveGivenDefineStr(defs, "_MBCS")) {
    set.opt.charSet = 1;
    ADDGIVENDEFINE(&set.var, "_MBCS=1");
  }
  if (RemoveGivenDefineStr(defs, "_UNICODE")) {
    set.opt.charSet = 2;
    ADDGIVENDEFINE(&set.var, "_UNICODE=1");
  }
}

std::string g_defaultPath;

}  // namespace optfile

// Returns 0 for success and 1 for failure, the reverse of the flag it is derived from; the other
// Write and Read methods of the text blocks do the same.
int tagALL_VAROPT::Write(FILE* f) {
  optfile::Writer w{f};
  w.Field(body, sizeof body);
  return w.ok ? 0 : 1;
}

int tagALL_VAROPT::Read(FILE* f, uint16_t version) {
  optfile::Reader r{f};
  // From version 23 the file holds the body as it lies in memory. Older files go through the
  // 7108-byte object and are converted field by field, with rows whose target is -1 left out.
  if (version >= 23) {
    r.Field(body, sizeof body);
  } else {
    std::vector<unsigned char> obj;
    optfile::ReadOldObject(r, version, obj);
    std::memset(body, 0, sizeof body);
    for (const optfile::OldField& of : optfile::kOldFields)
      if (of.target >= 0) optfile::CopyOldText(obj, of, *this);
  }
  // Every text stays terminated inside its field whatever the file held.
  for (const varopt::Field& fd : varopt::kFields) body[fd.offset + fd.size - 1] = 0;
  return r.ok ? 0 : 1;
}

// Stores just the seven per-file fields, one after another without lengths, so their order and
// their sizes are both part of the format.
int tagFILE_VAROPT::Write(FILE* f) {
  optfile::Writer w{f};
  for (int off : optfile::kPerFileFields) w.Bytes(body + off, static_cast<std::size_t>(varopt::FieldAt(off)->size));
  return w.ok ? 0 : 1;
}

int tagFILE_VAROPT::Read(FILE* f, uint16_t version) {
  optfile::Reader r{f};
  if (version >= 23) {
    for (int off : optfile::kPerFileFields) {
      // Files of versions 23 to 25 have no bytes for this field. Reading it would take them from
      // the next record, so the text is emptied instead.
      if (off == varopt::kEmbedLibrary && version < 26) {
        Text(off)[0] = '\0';
        continue;
      }
      r.Bytes(body + off, static_cast<std::size_t>(varopt::FieldAt(off)->size));
    }
  } else {
    std::vector<unsigned char> obj(optfile::kOldObjectSize, 0);
    // Versions 20 to 22 store six bare fields, which are placed at their old offsets so that the
    // same conversion serves them. Before version 20 a per-file record carries the entire old
    // object.
    if (version >= 20) {
      static const int kOld[] = {134, 264, 394, 460, 4282, 4796};
      static const int kSizes[] = {130, 130, 66, 130, 257, 130};
      for (int i = 0; i < 6; ++i) r.Bytes(obj.data() + kOld[i], static_cast<std::size_t>(kSizes[i]));
    } else {
      optfile::ReadOldObject(r, version, obj);
    }
    for (const optfile::OldField& of : optfile::kOldFields) {
      // The six targets match the fields a file can override; the remaining rows of an old object
      // belong to the project and are passed over.
      bool perFile = of.target == 0 || of.target == 262 || of.target == 392 || of.target == 458 || of.target == 9684 ||
                     of.target == 10967;
      if (perFile) optfile::CopyOldText(obj, of, *this);
    }
  }
  for (const varopt::Field& fd : varopt::kFields) body[fd.offset + fd.size - 1] = 0;
  return r.ok ? 0 : 1;
}

namespace roster {

bool IsOptionFile(const char* path) {
  FILE* f = pf_fopen(path, "rb");
  if (!f) return false;
  unsigned char head[25];
  // The signature is 24 header bytes and the byte 0x1A, 25 in total, which is also the offset at
  // which ReadOptionSets begins. A shorter file fails the read count and is refused.
  bool ok = std::fread(head, 1, 25, f) == 25 && std::memcmp(head, kOptionHeader, 24) == 0 && head[24] == 0x1A;
  std::fclose(f);
  return ok;
}

int WriteOptionSets(FILE* f) {
  tagOPTION_SETS& s = Options();
  // Writing has to switch sets, since a set is written while it is current. The index is
  // remembered so that the user's selection is the same afterwards.
  int remembered = static_cast<int>(s.currentIndex);
  optfile::Writer w{f};
  w.Bytes(kOptionHeader, 24);
  unsigned char eof = 0x1A;
  w.Bytes(&eof, 1);
  // Adding 4096 tells a version word from the plain set index with which version 0 files begin:
  // version 27 is stored as 4123.
  w.Word(4096 + kOptionVersion);
  w.Word(s.currentIndex);
  // Selecting by index puts release first and debug second, whichever of them sits in slot 0 at
  // the moment.
  for (int i = 0; i < 2; ++i) {
    Select(i);
    optfile::WriteSetRecord(w, *s.current);
  }
  Select(remembered);
  return w.ok ? 0 : -1;
}

// Returns 0 when the sets were replaced, -1 when the file could not be read and 1 when it is too
// new, in which case the user has been told and the project cancelled. The signature is skipped,
// not checked; IsOptionFile does that.
int ReadOptionSets(FILE* f) {
  tagOPTION_SETS& s = Options();
  optfile::Reader r{f};
  if (std::fseek(f, 25, SEEK_SET) != 0) return -1;
  uint16_t word = r.Word();
  if (!r.ok) return -1;
  int version = 0;
  int stored = 0;
  // A word below 4096 is the selected index itself, and the file is version 0. Otherwise the
  // version is the word less 4096 (4122 gives 26) and the index follows in a word of its own.
  if (word < 4096) {
    stored = word;
  } else if (word > 4096 + kOptionVersion) {
    char text[512];
    wsprintfA(text, "This version of the Kelm is unable to open this project (the project file has been created by a newer version of %s).",
              ProductCaption());
    ShowBox(text, "Error", MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
    extern void CancelCurrentProjectFromOptions();
    CancelCurrentProjectFromOptions();
    if (HWND main = MainWindow()) PostMessageA(main, WM_COMMAND, 5150, 0);
    return 1;
  } else {
    version = word - 4096;
    stored = r.Word();
  }
  EnsureDllList();
  // The sets are replaced only by a file read whole: a short or damaged one leaves them as they were.
  const tagOPTION_SET before[2] = {s.slot[0], s.slot[1]};
  const uint32_t beforeIndex = s.currentIndex;
  const uint16_t beforeVersion = s.fileVersion;
  for (int i = 0; i < 2 && r.ok; ++i) {
    Select(i);
    optfile::ReadSetRecord(r, *s.current, version, i);
    optfile::CharSetDefines(*s.current);
  }
  if (!r.ok) {
    // The sets back in the places they had (a read that failed in the second set left that one
    // current, and restoring the slots as they stood before would have swapped the two sets);
    // the per-file records this read put in front of each set's list go with it.
    Select(static_cast<int>(beforeIndex));
    for (int i = 0; i < 2; ++i) {
      // Deletes from the front up to the old head; going further would destroy records that the
      // restored sets still use.
      for (sFileLevelOptions* rec = s.slot[i].fileOptions; rec && rec != before[i].fileOptions;) {
        sFileLevelOptions* next = rec->next;
        delete rec;
        rec = next;
      }
    }
    s.slot[0] = before[0];
    s.slot[1] = before[1];
    s.fileVersion = beforeVersion;
    Select(static_cast<int>(beforeIndex));  // the derived lists composed again
    return -1;
  }
  for (int i = 0; i < 2; ++i)
    if (IsLimitedEdition() && !(s.slot[i].opt.project.projectFlags & 1u)) MarkProjectUpdate(4);
  s.fileVersion = static_cast<uint16_t>(version);
  // An index other than 0 or 1 falls back to the release set.
  Select(stored == 0 || stored == 1 ? stored : 0);
  return 0;
}

namespace {
// An option file that could not be read whole: it keeps what it holds (the user's settings may
// still be recovered from it) and is never written over.
std::string g_damagedOptionFile;
}  // namespace

// Remembers one path at a time; a later call replaces it, and null or an empty text clears it.
void MarkOptionFileDamaged(const char* path) { g_damagedOptionFile = path ? path : ""; }
bool IsDamagedOptionFile(const char* path) {
  return path && !g_damagedOptionFile.empty() && lstrcmpiA(path, g_damagedOptionFile.c_str()) == 0;
}

// Writes to a neighbouring file with `~` added to the name and moves it over the target only after
// a complete write, so a failure halfway leaves the previous option file intact.
bool SaveOptionFile(const char* path) {
  if (!path || !*path) return false;
  if (IsDamagedOptionFile(path)) {
    StatusText((std::string("The damaged option file ") + path + " is kept as it is.").c_str(), 3);
    return false;
  }
  std::string tmp = std::string(path) + "~";
  FILE* f = pf_fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr;
  if (f) {
    ok = WriteOptionSets(f) == 0;
    // Buffered data may reach the disk only when the file is closed, so a full disk can show up
    // here after every write seemed to succeed.
    if (std::fclose(f) != 0) ok = false;
  }
  if (ok) ok = MoveFileExA(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    // The temporary file is removed only if it was opened by this call.
    if (f) pf_remove(tmp.c_str());
    std::string msg = std::string("Error writing to file ") + path;
    StatusText(msg.c_str(), 3);
  }
  return ok;
}

// Adds a backslash unless the directory ends in a separator. A null or empty directory gives the
// bare file name, which then resolves against the current directory.
void SetDefaultOptionDirectory(const char* dir) {
  std::string d = dir ? dir : "";
  if (!d.empty() && d.back() != '\\' && d.back() != '/') d += '\\';
  optfile::g_defaultPath = d + "QOVDEF.OPN";
}

const char* DefaultOptionPath() { return optfile::g_defaultPath.c_str(); }

}  // namespace roster

// A file that cannot be written is reported in the status line by the saver; the answer is 1
// either way, as callers expect.
int SAVEPROJECTOPTIONS(const char* path) {
  const char* target = path && *path ? path : roster::DefaultOptionPath();
  roster::SaveOptionFile(target);
  return 1;
}

// A fresh option file for a new project made from a handful of choices.
void GENERATEOPTIONFILE(const char* path, int targetType, uint32_t libraryBits, int buildable, int parseable,
                        const char* rcDefines, int classLibraryDll) {
  tagOPTION_SETS& s = roster::Options();
  int remembered = static_cast<int>(s.currentIndex);
  // Puts both sets back to their defaults first, so nothing of the options held in memory before
  // reaches the new file. This replaces the sets in memory too, not just the file.
  SETPROJECTOPTIONS(targetType, remembered);
  // These target types get no precompiled header settings.
  bool plain = targetType == 4 || targetType == 19 || targetType == 23 || targetType == 5 || targetType == 24 || targetType == 25;
  for (int i = 0; i < 2; ++i) {
    roster::Select(i);
    tagOPTION_SET& c = *s.current;
    c.opt.libraryFlags = libraryBits;
    c.opt.buildable = buildable;
    c.opt.autoParse = parseable;
    if (!plain) {
      c.opt.output.outputFlags |= 3u;  // use and precompile the header
      // The named header takes over: no automatic precompilation of every header, and not its
      // companion switch (headers once) either.
      c.opt.source.sourceFlags &= ~((1u << 7) | (1u << 4));
      c.var.SetText(varopt::kPchName, "stdafx.h");
    }
    c.var.SetText(varopt::kRcDefines, rcDefines ? rcDefines : "");
    // Through another type first, so that the type's presets always take effect.
    c.opt.targetType = 10;
    ALTERGIVENPROJECTOPTIONS(targetType, &c.opt);
    ALTERGIVENVARIABLEOPTIONS(targetType, &c.var);
    if (classLibraryDll) c.opt.link.linkFlags |= 1u << 5;  // no default libraries
    c.opt.projectWord3 = 0;  // the file list shows the dependencies the parser found
  }
  // A second pass, after the type's presets have been applied to both sets, adds the defines that
  // go with the library DLL.
  if (classLibraryDll) {
    for (int i = 0; i < 2; ++i) {
      roster::Select(i);
      for (const char* d : {"_AFXDLL", "_DLL", "_MT"}) ADDGIVENDEFINE(&s.current->var, d);
    }
  }
  // The original selection comes back before saving, because the current index is stored in the
  // file.
  roster::Select(remembered);
  roster::SaveOptionFile(path);
}
