// OMF records one by one: names, segments (placed in the program as they are defined), externals
// and communals (found among the program's symbols), the one public, data records with their
// fix-ups, back-patches, line numbers, and the module end, which writes the segments.
#include "omflink.h"

#include <cstring>

#include "pf/bytes.h"

namespace sleuth {
namespace {

// One segment of the module. The buffer collects its bytes locally, while the address is already
// the final one in the program, so fix-ups can be computed before anything is written. A segment
// that is not placed keeps address 0.
struct Segment {
  uint32_t size = 0;
  std::vector<uint8_t> buffer;
  uint32_t address = 0;
  bool placed = false;
  int flags = 0;  // 1 code, 2 symbols, 4 types
};

// A fix-up thread, a target or frame that later fix-ups name by number. In a target thread datum
// holds the resolved address; in a frame thread it holds the raw index.
struct Thread {
  int method = 0;
  uint32_t datum = 0;
  bool defined = false;
};

// Holds the state of one link: the tables grow as records arrive and later records refer to them
// by 1-based index. An object is meant for one Run, as nothing is reset in between, and it keeps
// only a reference to the target, which must outlive it.
class Linker {
 public:
  explicit Linker(const LinkTarget& t) : target_(t) {}

  // The result beyond the error code is filled in only after Records succeeds. ModEnd has then
  // made sure that there is a code segment, so code_ is a valid index here.
  LinkResult Run(const std::vector<uint8_t>& object) {
    LinkResult r;
    r.error = Records(object);
    if (r.error) return r;
    r.publicName = publicName_;
    r.entry = segments_[size_t(code_)].address;
    if (symbols_ >= 0) r.symbols = segments_[size_t(symbols_)].buffer;
    r.lines = lines_;
    return r;
  }

 private:
  int Records(const std::vector<uint8_t>& object) {
    pf::ByteReader in(object);
    bool first = true;
    while (!in.atEnd()) {
      // The smallest record is four bytes: type, 16-bit length and the checksum that the length
      // counts.
      if (in.remaining() < 4) return kLinkTooLong;
      const uint8_t type = in.U8();
      const uint16_t length = in.U16();
      if (length < 1 || length > in.remaining()) return kLinkTooLong;
      // Each handler gets a reader limited to its own record, so a damaged record cannot read into
      // the next one. The outer reader has moved on whatever the handler leaves unread.
      pf::ByteReader body(in.current(), length - 1u);  // without the checksum
      in.Skip(length);
      if (first && type != 0x80) return kLinkNoHeader;
      first = false;
      // The low bit of a record type selects the form with 32-bit offsets and sizes.
      const bool is32 = type & 1;
      int e = 0;
      switch (type) {
        // These records are passed over without reading their contents.
        case 0x80: case 0x82: case 0x83: case 0x88: case 0x8E: case 0x9A: case 0xAC: case 0xC2: case 0xC3:
        case 0xC4: case 0xC5: case 0xC6: case 0xC8: case 0xC9: case 0xCC:
          break;
        case 0x8A: case 0x8B: return ModEnd(body);
        case 0x8C: case 0x8D: e = Externals(body, false); break;
        case 0xB4: case 0xB5: e = Externals(body, true); break;
        case 0xBC: e = CExternals(body); break;
        case 0xB0: e = Communals(body, false); break;
        case 0xB8: e = Communals(body, true); break;
        case 0x90: case 0x91: case 0xB6: case 0xB7: e = Publics(body, is32); break;
        case 0x94: case 0x95: e = LineNumbers(body, is32); break;
        case 0x96: e = Names(body, false); break;
        case 0xCA: e = Names(body, true); break;
        case 0x98: case 0x99: e = SegDef(body, is32); break;
        case 0x9C: case 0x9D: e = Fixups(body, is32); break;
        case 0xA0: case 0xA1: case 0xA2: case 0xA3: e = Data(body, is32, type >= 0xA2); break;
        case 0xB2: case 0xB3: e = BackPatch(body, is32); break;
        default: return kLinkRecordType;
      }
      if (e) return e;
    }
    return kLinkMalformed;  // no module end
  }

  // An index takes one byte up to 7F; with the top bit set it takes two, high part first. 81 05
  // gives 105h, which is 261.
  static bool Index(pf::ByteReader& r, uint32_t* out) {
    uint8_t b = r.U8();
    *out = b & 0x80 ? (uint32_t(b & 0x7F) << 8) | r.U8() : b;
    return r.ok();
  }
  static std::string Name(pf::ByteReader& r) {
    size_t n = r.U8();
    // A length byte of FF followed by 00 announces a 16-bit length. FF followed by anything else
    // is an ordinary name of 255 characters.
    if (n == 0xFF && r.Has(1) && r.current()[0] == 0) {
      r.U8();
      n = r.U16();
    }
    if (!r.Has(n)) return r.Fail(), std::string();
    std::string s(reinterpret_cast<const char*>(r.current()), n);
    r.Skip(n);
    return s;
  }

  int Names(pf::ByteReader& r, bool local) {
    while (!r.atEnd()) {
      std::string n = Name(r);
      if (!r.ok()) return kLinkMalformed;
      if (names_.size() >= 512) return kLinkTooMany;
      // The position in this table is what later records use as a name index, and the flag
      // remembers whether the name came from a local name record, for the symbol look-up.
      names_.push_back({n, local});
    }
    return 0;
  }

  // Externals, both kinds of communals and the externals given by name index all end here, in one
  // table. Fix-ups count entries in order of definition, so each entry must be added exactly once
  // and in record order.
  int Resolve(const std::string& name, bool local) {
    if (externals_.size() >= 512) return kLinkTooMany;
    auto a = target_.symbol(name, local);
    if (!a) return kLinkExternalNotFound;
    externals_.push_back(*a);
    return 0;
  }

  int Externals(pf::ByteReader& r, bool local) {
    while (!r.atEnd()) {
      std::string n = Name(r);
      uint32_t type;
      if (!Index(r, &type)) return kLinkMalformed;
      if (int e = Resolve(n, local)) return e;
    }
    return 0;
  }

  int CExternals(pf::ByteReader& r) {
    while (!r.atEnd()) {
      uint32_t name, type;
      if (!Index(r, &name) || !Index(r, &type)) return kLinkMalformed;
      if (name < 1 || name > names_.size()) return kLinkIndex;
      if (int e = Resolve(names_[name - 1].first, names_[name - 1].second)) return e;
    }
    return 0;
  }

  static bool CommunalLength(pf::ByteReader& r) {
    uint8_t b = r.U8();
    if (b <= 0x80) return r.ok();
    // Values up to 80h stand for themselves. Above that the byte tells how many follow: 81h two,
    // 84h three, 88h four; another lead byte is refused.
    const size_t n = b == 0x81 ? 2 : b == 0x84 ? 3 : b == 0x88 ? 4 : 0;
    return n && r.Skip(n);
  }

  int Communals(pf::ByteReader& r, bool local) {
    while (!r.atEnd()) {
      std::string n = Name(r);
      uint32_t type;
      if (!Index(r, &type)) return kLinkMalformed;
      uint8_t kind = r.U8();
      // The lengths are read only to get past them, since a communal is resolved to a symbol of
      // the program. Kind 61h carries two numbers, the others one.
      if (!CommunalLength(r) || (kind == 0x61 && !CommunalLength(r))) return kLinkCommunalLength;
      if (int e = Resolve(n, local)) return e;
    }
    return 0;
  }

  int SegDef(pf::ByteReader& r, bool is32) {
    const uint8_t attr = r.U8();
    const int align = attr >> 5;
    if (align == 0) return kLinkAbsolute;
    if (align == 6) r.Skip(5);
    uint32_t size = is32 ? r.U32() : r.U16();
    if (attr & 2) {
      if (is32) return kLinkBig32;
      // The flag stands for a full 64 KB segment, whose size does not fit the 16-bit field. With a
      // 32-bit size it would mean 4 GB, which is refused.
      size = 0x10000;
    }
    uint32_t name, cls, overlay;
    if (!Index(r, &name) || !Index(r, &cls) || !Index(r, &overlay) || !r.atEnd()) return kLinkMalformed;
    if (segments_.size() >= 16) return kLinkTooMany;
    if (cls < 1 || cls > names_.size()) return kLinkIndex;
    const std::string& c = names_[cls - 1].first;
    auto ends = [&](const char* tail) { return c.size() >= strlen(tail) && c.compare(c.size() - strlen(tail), std::string::npos, tail) == 0; };
    Segment s;
    s.size = size;
    if (size) {
      // The class name decides the treatment. A type segment gets size 0, which makes Flush and
      // BackPatch drop its data, but it stays in the table so that segment indexes still match.
      if (ends("CODE")) s.flags = 1;
      else if (c == "DEBSYM") s.flags = 2;
      else if (c == "DEBTYP") s.flags = 4, s.size = 0;
      else if (c == "tls") return kLinkTls;
    }
    // The buffer is rounded up to whole dwords, so size 5 gets 8 bytes. Bounds checks and the
    // final write use the exact size.
    s.buffer.assign((s.size + 3) & ~3u, 0);
    // Symbols are kept for the caller and get no memory in the program. Their segment address
    // stays 0.
    if (s.size && s.flags != 2) {
      s.address = target_.allocate(s.size, s.flags == 1);
      if (!s.address) return kLinkAllocate;
      s.placed = true;
    }
    if (s.flags == 1) code_ = int(segments_.size());
    if (s.flags == 2) symbols_ = int(segments_.size());
    segments_.push_back(std::move(s));
    return 0;
  }

  int Publics(pf::ByteReader& r, bool is32) {
    uint32_t group, seg;
    if (!Index(r, &group) || !Index(r, &seg)) return kLinkMalformed;
    // Segment index 0 means an absolute public, which has no place in the module's code.
    if (seg == 0) return kLinkPublicNoSegment;
    if (seg > segments_.size()) return kLinkIndex;
    while (!r.atEnd()) {
      std::string n = Name(r);
      uint32_t offset = is32 ? r.U32() : r.U16(), type;
      if (!Index(r, &type)) return kLinkMalformed;
      // The limit of one public holds over all records of the module, not for each record.
      if (!publicName_.empty() || havePublic_) return kLinkTwoPublics;
      havePublic_ = true;
      publicName_ = n;
      publicAddress_ = segments_[seg - 1].address + offset;
    }
    return 0;
  }

  // Moves the pending data record into its segment's buffer. It must run before the next data
  // record, before a back-patch and at the module end; until then fix-ups work on the pending
  // copy. Iterated data is refused here and not when it is read.
  int Flush() {
    if (!pending_) return 0;
    pending_ = false;
    if (pendingIterated_) return kLinkIterated;
    Segment& s = segments_[size_t(pendingSeg_)];
    if (!s.size) return 0;
    // The sum is taken in 64 bits, so a large offset cannot wrap round and pass the check.
    if (uint64_t(pendingOffset_) + pendingData_.size() > s.size) return kLinkBeyondSegment;
    memcpy(s.buffer.data() + pendingOffset_, pendingData_.data(), pendingData_.size());
    return 0;
  }

  int Data(pf::ByteReader& r, bool is32, bool iterated) {
    if (int e = Flush()) return e;
    uint32_t seg;
    if (!Index(r, &seg)) return kLinkMalformed;
    if (seg < 1 || seg > segments_.size()) return kLinkIndex;
    uint32_t offset = is32 ? r.U32() : r.U16();
    if (!r.ok() || r.atEnd()) return kLinkMalformed;
    // The bytes are held back because the fix-up records that follow address them by offset within
    // this record, not within the segment.
    pendingData_.assign(r.current(), r.current() + r.remaining());
    pendingSeg_ = int(seg - 1);
    pendingOffset_ = offset;
    pendingIterated_ = iterated;
    pending_ = true;
    return 0;
  }

  // A target datum by method: 0 segment, 2 external, 3 frame number; 1 (group) is refused.
  int TargetValue(int method, uint32_t datum, uint32_t* out) {
    // The low two bits alone choose the kind of datum, so methods 4 to 6 resolve like 0 to 2.
    // Segment and external indexes count from 1, and 0 is refused as out of range.
    switch (method & 3) {
      case 0:
        if (datum < 1 || datum > segments_.size()) return kLinkIndex;
        *out = segments_[datum - 1].address;
        return 0;
      case 1: return kLinkGroup;
      case 2:
        if (datum < 1 || datum > externals_.size()) return kLinkIndex;
        *out = externals_[datum - 1];
        return 0;
      default:
        *out = datum & 0xFFFF;
        return 0;
    }
  }

  int Fixups(pf::ByteReader& r, bool is32) {
    while (!r.atEnd()) {
      const uint8_t b = r.U8();
      if (!(b & 0x80)) {  // THREAD
        const bool frame = b & 0x40;
        const int method = (b >> 2) & 7, number = b & 3;
        uint32_t datum = 0;
        if (frame) {
          if (method == 6 || method == 7) return kLinkFrameMethod;
          if (method < 3 && !Index(r, &datum)) return kLinkMalformed;
          frames_[number] = {method, datum, true};
        } else {
          if (!Index(r, &datum)) return kLinkMalformed;
          if ((method & 3) == 1) return kLinkGroup;
          uint32_t v = 0;
          if (int e = TargetValue(method, datum, &v)) return e;
          // The target is resolved when the thread is defined, so it can only name segments and
          // externals that came earlier. A later definition under the same number replaces it.
          targets_[number] = {method, v, true};
        }
        continue;
      }
      // FIXUP: mode, location, offset in the data record; the fix-data byte.
      const bool segmentRelative = b & 0x40;
      // The first two bytes hold a 4-bit location and a 10-bit offset. E4 08 is segment-relative,
      // location 9, offset 8: the dword at byte 8 of the data record.
      const int location = (b >> 2) & 0xF;
      const uint32_t at = (uint32_t(b & 3) << 8) | r.U8();
      const uint8_t fix = r.U8();
      // The frame is read to keep the position right and to refuse unsupported methods. Its value
      // does not enter the address, which comes from the target alone.
      if (fix & 0x80) {
        if (!frames_[(fix >> 4) & 3].defined) return kLinkThread;
      } else {
        const int fm = (fix >> 4) & 7;
        uint32_t datum;
        if (fm == 6 || fm == 7) return kLinkFrameMethod;
        if (fm < 3 && !Index(r, &datum)) return kLinkMalformed;
      }
      uint32_t t = 0;
      if (fix & 0x08) {
        const Thread& th = targets_[fix & 3];
        if (!th.defined) return kLinkThread;
        t = th.datum;
      } else {
        uint32_t datum;
        if (!Index(r, &datum)) return kLinkMalformed;
        if (int e = TargetValue(fix & 3, datum, &t)) return e;
      }
      // Bit 2 set means that no displacement follows. A 16-bit one is sign-extended, so FFFFh
      // moves the target back by one byte.
      if (!(fix & 0x04)) t += is32 ? r.U32() : uint32_t(int32_t(int16_t(r.U16())));
      if (!r.ok()) return kLinkMalformed;
      if (!pending_) continue;  // fix-ups before any data only define threads
      if (int e = Apply(segmentRelative, location, at, t)) return e;
    }
    return 0;
  }

  // Patches one field of the pending data. The bytes already there are an addend, so the target is
  // added to them and does not replace them.
  int Apply(bool segmentRelative, int location, uint32_t at, uint32_t t) {
    const size_t width = location == 0 || location == 4 ? 1 : location == 1 || location == 5 ? 2 : location == 11 ? 6 : 4;
    if (at + width > pendingData_.size()) return kLinkFixupBeyond;
    uint8_t* p = pendingData_.data() + at;
    auto get32 = [&] { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; };
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    };
    // The program address the field will have, needed for self-relative fix-ups. With here at
    // 401000h, a target of 402000h and a zero field, location 9 stores FFCh, the distance from the
    // end of the field.
    const uint32_t here = segments_[size_t(pendingSeg_)].address + pendingOffset_ + at;
    if (!segmentRelative) {
      if (location == 0) {
        // A byte displacement counts from the byte after the field. Out of range it is an error,
        // as cutting it would send the jump elsewhere.
        int32_t d = int32_t(t - here - 1) + int8_t(p[0]);
        if (d < -128 || d > 127) return kLinkByteRange;
        p[0] = uint8_t(d);
        return 0;
      }
      if (location == 9) return put32(get32() + t - (here + 4)), 0;
      return kLinkFixupLocation;
    }
    switch (location) {
      case 0: p[0] = uint8_t(p[0] + t); return 0;
      case 1: case 5: {
        uint16_t v = uint16_t((p[0] | p[1] << 8) + t);
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
        return 0;
      }
      case 4: p[0] = uint8_t(p[0] + (t >> 8)); return 0;
      case 9: case 10: case 13: put32(get32() + t); return 0;
      // A 48-bit far pointer: the offset is fixed up, and the selector part is filled with FFFFh.
      case 11: put32(get32() + t); p[4] = p[5] = 0xFF; return 0;
      default: return kLinkFixupLocation;
    }
  }

  // A back-patch changes bytes of data records already read: the pending one is put in place
  // first, or its copy at the module end would undo the patch.
  int BackPatch(pf::ByteReader& r, bool is32) {
    if (int e = Flush()) return e;
    uint32_t seg;
    if (!Index(r, &seg)) return kLinkMalformed;
    if (seg < 1 || seg > segments_.size()) return kLinkIndex;
    const uint8_t kind = r.U8();
    if (kind > 2) return kLinkBackPatch;
    Segment& s = segments_[seg - 1];
    if (!s.size) return 0;
    // Kinds 0, 1 and 2 patch a byte, a word or a dword. The value is added and the sum cut to that
    // width: F0h plus 20h in a byte leaves 10h.
    const uint32_t width = kind == 0 ? 1 : kind == 1 ? 2 : 4;
    while (!r.atEnd()) {
      uint32_t offset = is32 ? r.U32() : r.U16(), value = is32 ? r.U32() : r.U16();
      if (!r.ok()) return kLinkMalformed;
      if (uint64_t(offset) + width > s.size) return kLinkBackPatch;
      uint8_t* p = s.buffer.data() + offset;
      uint32_t v = 0;
      for (uint32_t i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
      v += value;
      for (uint32_t i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * i));
    }
    return 0;
  }

  int LineNumbers(pf::ByteReader& r, bool is32) {
    uint32_t group, seg;
    if (!Index(r, &group) || !Index(r, &seg)) return kLinkMalformed;
    if (seg < 1 || seg > segments_.size()) return kLinkLineSegment;
    // Assemblers number the lines of the symbols and types too: those are never in the program.
    if (segments_[seg - 1].flags & 6) return 0;
    if (int(seg - 1) != code_) return kLinkLineSegment;
    const size_t entry = is32 ? 6 : 4;
    // Each entry is a 16-bit line and an offset of the form's width. Checking for whole entries
    // first means the reads in the loop cannot run short.
    if (r.remaining() % entry) return kLinkMalformed;
    while (!r.atEnd()) {
      uint16_t line = r.U16();
      uint32_t offset = is32 ? r.U32() : r.U16();
      lines_.push_back({segments_[seg - 1].address + offset, line});
    }
    return 0;
  }

  // Last stage of the link: the last pending data goes in, the module as a whole is checked, and
  // only then are the placed segments written to the program.
  int ModEnd(pf::ByteReader& r) {
    const uint8_t type = r.U8();
    if (type & 0x40) return kLinkStartAddress;
    if (!r.ok() || !r.atEnd()) return kLinkMalformed;
    if (int e = Flush()) return e;
    if (code_ < 0) return kLinkNoCode;
    // A public must mark the very start of the code segment, so that the entry address in the
    // result is also the address of the public.
    if (havePublic_ && publicAddress_ != segments_[size_t(code_)].address) return kLinkPublicNotAtStart;
    for (Segment& s : segments_) {
      if (!s.placed) continue;
      // Only the exact size is written, without the padding bytes of the buffer.
      std::vector<uint8_t> bytes(s.buffer.begin(), s.buffer.begin() + s.size);
      if (!target_.write(s.address, bytes)) return kLinkWrite;
    }
    return 0;
  }

  const LinkTarget& target_;
  std::vector<Segment> segments_;
  std::vector<std::pair<std::string, bool>> names_;
  std::vector<uint32_t> externals_;
  Thread targets_[4], frames_[4];
  bool pending_ = false, pendingIterated_ = false;
  int pendingSeg_ = 0;
  uint32_t pendingOffset_ = 0;
  std::vector<uint8_t> pendingData_;
  int code_ = -1, symbols_ = -1;
  bool havePublic_ = false;
  std::string publicName_;
  uint32_t publicAddress_ = 0;
  std::vector<std::pair<uint32_t, uint16_t>> lines_;
};

}  // namespace

LinkResult LinkObject(const std::vector<uint8_t>& object, const LinkTarget& target) {
  Linker l(target);
  return l.Run(object);
}

}  // namespace sleuth
