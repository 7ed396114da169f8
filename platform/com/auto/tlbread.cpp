// The reader of the binary type-library format. Every offset, count, length and index is checked
// against the file and its segment before use; references must name a type or an import entry;
// type descriptions nest only so deep. Any failure refuses the whole file.
#include <cstring>
#include <set>

#include "pf/bytes.h"
#include "tlbmodel.h"

namespace pf::com::tlb {

namespace {

constexpr uint32_t kMagic = 0x5446534D;       // "MSFT"
constexpr uint32_t kOldMagic = 0x47544C53;    // "SLTG", the older format
constexpr uint32_t kVersion = 0x00010002;
// Type records are 100 bytes each, and a record's offset doubles as the type's reference: the
// third record is reference 200.
constexpr uint32_t kTypeInfoSize = 0x64;
// Stops endless recursion in Desc: a pointer entry at offset 0 whose target is again 0 is refused
// at the 65th level.
constexpr int kMaxTypeDepth = 64;

// The order is that of the segment directory in the file, because ReadAll fills segs_ by position.
// Inserting or moving a name would shift the segments after it.
enum Segment {
  kTypeInfoTab, kImpInfo, kImpFiles, kRefTab, kGuidHashTab, kGuidTab, kNameHashTab, kNameTab, kStringTab,
  kTypedescTab, kArrayDescriptions, kCustData, kCDGuids, kRes0e, kRes0f, kSegments
};

// An absent segment is kept as offset 0 and length 0, so In refuses to read even one byte from it.
struct Seg {
  size_t off = 0;
  size_t len = 0;
};

// Thrown inside the reader only, turned into E_FAIL at its edge.
struct Bad {};

// Reads one file once: the reference tables build up during Run and are not reset. The bytes are
// borrowed, and texts are copied into the model, so the buffer is needed only until Run returns.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  HRESULT Run(Library& lib) {
    ByteReader r(data_, size_);
    uint32_t magic = r.U32();
    if (r.failed()) return E_FAIL;
    if (magic == kOldMagic) return TYPE_E_UNSUPFORMAT;
    // A type library inside a program module (a resource of a DLL) is not read here.
    if ((magic & 0xFFFF) == 0x5A4D) return TYPE_E_CANTLOADLIBRARY;
    if (magic != kMagic) return E_FAIL;
    uint32_t version = r.U32();
    if (r.failed()) return E_FAIL;
    if (version != kVersion) return TYPE_E_UNSUPFORMAT;
    try {
      ReadAll(r, lib);
    } catch (const Bad&) {
      // The library may be half filled at this point; Read discards it on failure.
      return E_FAIL;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  void Check(bool ok) {
    if (!ok) throw Bad{};
  }

  // A reader over `len` bytes of the segment `s` from `at`.
  ByteReader In(Segment s, int64_t at, size_t len) {
    const Seg& g = segs_[s];
    // The start is checked first so that the subtraction cannot wrap. In a segment of 100 bytes, 8
    // bytes from 96 fail because only 4 remain.
    Check(at >= 0 && static_cast<uint64_t>(at) <= g.len && len <= g.len - static_cast<size_t>(at));
    return ByteReader(data_ + g.off + static_cast<size_t>(at), len);
  }
  // A reader over `len` bytes of the file from `at`.
  ByteReader InFile(int64_t at, size_t len) {
    Check(at >= 0 && static_cast<uint64_t>(at) <= size_ && len <= size_ - static_cast<size_t>(at));
    return ByteReader(data_ + at, len);
  }

  std::string Text(ByteReader& r, size_t n) {
    std::string_view v = r.View(n);
    Check(r.ok());
    return std::string(v);
  }

  // A name of the name table (-1: none).
  std::string Name(int32_t off) {
    if (off == -1) return std::string();
    // Each name has a 12-byte head whose byte 8 is the length, with the characters right after it.
    // The length is one byte, so a name has at most 255 characters.
    ByteReader head = In(kNameTab, off, 12);
    head.Skip(8);
    uint8_t len = head.U8();
    Check(head.ok());
    ByteReader chars = In(kNameTab, int64_t(off) + 12, len);
    return Text(chars, len);
  }
  bool HasName(int32_t off) { return off != -1; }

  // A text of the string table (-1: none).
  std::string String(int32_t off) {
    if (off == -1) return std::string();
    // A 16-bit length comes first, then that many characters. In has already secured the two
    // bytes, so the read needs no check of its own.
    ByteReader head = In(kStringTab, off, 2);
    uint16_t len = head.U16();
    ByteReader chars = In(kStringTab, int64_t(off) + 2, len);
    return Text(chars, len);
  }

  GUID Guid(int32_t off) {
    GUID g{};
    // An absent identifier stays all zeros, equal to GUID_NULL, which GetTypeInfoOfGuid refuses to
    // match.
    if (off == -1) return g;
    ByteReader r = In(kGuidTab, off, 16);
    g.Data1 = r.U32();
    g.Data2 = r.U16();
    g.Data3 = r.U16();
    for (auto& b : g.Data4) b = r.U8();
    Check(r.ok());
    return g;
  }

  // A reference to a type: one of ours (the offset of its record) or an import entry (its offset,
  // with the low bit set).
  void CheckRef(HREFTYPE href) {
    if (href & 1) {
      // imports_ holds bare entry offsets, which are multiples of 12, so the low two bits are
      // masked off first: reference 13 looks up the entry at 12.
      Check(imports_.count(href & ~3u) != 0);
    } else {
      Check(localRefs_.count(href) != 0);
    }
  }

  TYPEDESC* Keep(Library& lib, const TYPEDESC& td) {
    // The container must be a deque: adding at its end leaves earlier elements in place, so
    // pointers already stored in lptdesc stay valid. A vector would move them.
    lib.typeDescs.push_back(td);
    return &lib.typeDescs.back();
  }

  // A type description coded in a record's field: a base type in the field itself (negative), or
  // the offset of an entry of the description table.
  TYPEDESC Desc(Library& lib, int32_t code, int depth = 0) {
    Check(depth < kMaxTypeDepth);
    TYPEDESC td{};
    if (code < 0) {
      // The kind sits in the low 12 bits: code 0x80030003 gives 3, VT_I4. Kinds that need a
      // target, bounds or a reference are refused in this form, since the field has no room for
      // them.
      td.vt = static_cast<VARTYPE>(code & VT_TYPEMASK);
      Check(td.vt != VT_PTR && td.vt != VT_SAFEARRAY && td.vt != VT_CARRAY && td.vt != VT_USERDEFINED);
      return td;
    }
    Check(code % 8 == 0);
    ByteReader r = In(kTypedescTab, code, 8);
    uint16_t vt = r.U16();
    r.U16();
    int32_t value = r.I32();
    Check(r.ok());
    td.vt = static_cast<VARTYPE>(vt & VT_TYPEMASK);
    switch (td.vt) {
      case VT_PTR:
      case VT_SAFEARRAY:
        // The target is coded like any record field, so it may be a base type or another table
        // entry. Each step adds one to the depth.
        td.lptdesc = Keep(lib, Desc(lib, value, depth + 1));
        break;
      case VT_CARRAY: {
        ByteReader a = In(kArrayDescriptions, value, 8);
        int32_t elem = a.I32();
        uint16_t dims = a.U16();
        Check(a.ok() && dims > 0);
        ByteReader b = In(kArrayDescriptions, int64_t(value) + 8, size_t(dims) * 8);
        // ARRAYDESC already contains one bound, hence dims - 1 more; zero dimensions were refused
        // above because this would wrap. The size is rounded up to whole 64-bit words, so 49 bytes
        // take 7, and the words also give the block its alignment.
        size_t bytes = sizeof(ARRAYDESC) + (dims - 1) * sizeof(SAFEARRAYBOUND);
        lib.arrayDescs.emplace_back((bytes + 7) / 8);
        auto* ad = reinterpret_cast<ARRAYDESC*>(lib.arrayDescs.back().data());
        // The element type may be an array too and add another block to arrayDescs. ad stays valid
        // because the deque does not move the blocks it already holds.
        ad->tdescElem = Desc(lib, elem, depth + 1);
        ad->cDims = dims;
        for (uint16_t i = 0; i < dims; ++i) {
          ad->rgbounds[i].cElements = b.U32();
          ad->rgbounds[i].lLbound = b.I32();
        }
        Check(b.ok());
        td.lpadesc = ad;
        break;
      }
      case VT_USERDEFINED:
        td.hreftype = static_cast<HREFTYPE>(value);
        // References are checked while reading, so the local and import tables must be complete
        // before the first Desc call.
        CheckRef(td.hreftype);
        break;
      default:
        break;
    }
    return td;
  }

  void ReadAll(ByteReader& r, Library& lib) {
    int32_t posguid = r.I32();
    LCID lcid = r.U32();
    r.U32();  // lcid2
    uint32_t varflags = r.U32();
    uint32_t version = r.U32();
    uint32_t flags = r.U32();
    int32_t ntypes = r.I32();
    int32_t helpstring = r.I32();
    r.U32();  // help string context
    uint32_t helpcontext = r.U32();
    r.U32();  // name table count
    r.U32();  // name table characters
    int32_t nameOffset = r.I32();
    int32_t helpfile = r.I32();
    r.I32();  // custom data
    r.U32();
    r.U32();
    int32_t dispatchpos = r.I32();
    int32_t nimpinfos = r.I32();
    // This field exists only when the flag is set. Missing it would shift the type offsets and the
    // segment directory by four bytes.
    if (varflags & 0x100) r.I32();  // the help string library
    // The count is held against the bytes that remain before memory is reserved for it, in 64 bits
    // so that the product cannot overflow.
    Check(r.ok() && ntypes >= 0 && nimpinfos >= 0 && uint64_t(ntypes) * 4 <= r.remaining());
    std::vector<int32_t> typeOffsets(static_cast<size_t>(ntypes));
    for (auto& o : typeOffsets) o = r.I32();
    for (auto& s : segs_) {
      uint32_t off = r.U32();
      uint32_t len = r.U32();
      r.U32();
      r.U32();
      Check(r.ok());
      if (off == 0xFFFFFFFFu) {
        s = Seg{0, 0};
      } else {
        Check(off <= size_ && len <= size_ - off);
        s = Seg{off, len};
      }
    }

    // The reference of each type is the offset of its record in the type table.
    for (size_t i = 0; i < typeOffsets.size(); ++i) {
      // Multiples of 100 are even, so a local reference never has the low bit that marks an
      // import.
      Check(typeOffsets[i] >= 0 && typeOffsets[i] % kTypeInfoSize == 0);
      // Called for its check alone: the whole record must lie inside the type table.
      In(kTypeInfoTab, typeOffsets[i], kTypeInfoSize);
      // Two types at the same offset would share one reference, so a duplicate refuses the file.
      Check(localRefs_.emplace(static_cast<HREFTYPE>(typeOffsets[i]), i).second);
    }
    // Must run before the types are read, as a type may refer to any import. For the same reason
    // the loop above registers every local type first, so that one type can refer to a later one.
    ReadImports(lib, dispatchpos);

    lib.attr.guid = Guid(posguid);
    lib.attr.lcid = lcid;
    lib.attr.syskind = static_cast<SYSKIND>(varflags & 0xF);
    // The major number is in the low half and the minor in the high half: 0x00010002 is version
    // 2.1.
    lib.attr.wMajorVerNum = static_cast<WORD>(version & 0xFFFF);
    lib.attr.wMinorVerNum = static_cast<WORD>(version >> 16);
    lib.attr.wLibFlags = static_cast<WORD>(flags & 0xFFFF);
    lib.name = Name(nameOffset);
    lib.doc = String(helpstring);
    lib.helpFile = String(helpfile);
    lib.helpContext = helpcontext;
    lib.local = localRefs_;

    // Sized once before the loop, so the element that ReadType fills is not moved under it.
    lib.types.resize(typeOffsets.size());
    for (size_t i = 0; i < typeOffsets.size(); ++i) ReadType(lib, typeOffsets[i], dispatchpos, lib.types[i]);
  }

  void ReadImports(Library& lib, int32_t dispatchpos) {
    const Seg& info = segs_[kImpInfo];
    // Entries are 12 bytes; a shorter remainder at the end of the segment is ignored.
    for (size_t at = 0; at + 12 <= info.len; at += 12) {
      ByteReader r = In(kImpInfo, int64_t(at), 12);
      uint32_t flags = r.U32();
      int32_t file = r.I32();
      int32_t guid = r.I32();
      Check(r.ok());
      Import imp;
      ByteReader f = In(kImpFiles, file, 14);
      f.Skip(12);
      uint16_t cch = f.U16();
      Check(f.ok());
      // The length is stored above two low bits: a field of 46 means 11 characters.
      ByteReader name = In(kImpFiles, int64_t(file) + 14, cch >> 2);
      imp.file = Text(name, cch >> 2);
      // Without this flag the field is not taken as an offset into the identifier table, and the
      // import keeps a null identifier.
      if ((flags & 0x10000) && guid != -1) imp.guid = Guid(guid);
      HREFTYPE href = static_cast<HREFTYPE>(at) | 1;
      if (dispatchpos != -1 && href == static_cast<HREFTYPE>(dispatchpos) && imp.guid == GUID_NULL) {
        // The header names IDispatch's reference; some writers leave its entry without an identifier.
        imp.guid = IID_IDispatch;
      }
      imp.name = KnownName(imp.guid);
      imports_.insert(static_cast<HREFTYPE>(at));
      lib.imports.emplace(href, imp);
    }
  }

  // Gives a name without opening the other library, which is never loaded here.
  static std::string KnownName(const GUID& g) {
    if (g == IID_IDispatch) return "IDispatch";
    if (g == IID_IUnknown) return "IUnknown";
    static const GUID kEnumVariant = {0x00020404, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    if (g == kEnumVariant) return "IEnumVARIANT";
    return std::string();
  }

  void ReadType(Library& lib, int32_t at, int32_t dispatchpos, Type& t) {
    ByteReader r = In(kTypeInfoTab, at, kTypeInfoSize);
    uint32_t typekind = r.U32();
    int32_t memoffset = r.I32();
    r.Skip(16);
    uint32_t cElement = r.U32();
    r.Skip(16);
    int32_t posguid = r.I32();
    uint32_t flags = r.U32();
    int32_t nameOffset = r.I32();
    uint32_t version = r.U32();
    int32_t docOffset = r.I32();
    r.U32();  // help string context
    uint32_t helpcontext = r.U32();
    r.I32();  // custom data
    uint16_t cImplTypes = r.U16();
    uint16_t cbSizeVft = r.U16();
    uint32_t size = r.U32();
    int32_t datatype1 = r.I32();
    Check(r.ok());
    // The low four bits are the kind and bits 11 to 15 the alignment: 0x2123 gives kind 3, an
    // interface, and alignment 4.
    Check((typekind & 0xF) < TKIND_MAX);
    t.kind = static_cast<TYPEKIND>(typekind & 0xF);
    t.align = static_cast<WORD>((typekind >> 11) & 0x1F);
    t.guid = Guid(posguid);
    t.flags = static_cast<WORD>(flags & 0xFFFF);
    t.name = Name(nameOffset);
    t.major = static_cast<WORD>(version & 0xFFFF);
    t.minor = static_cast<WORD>(version >> 16);
    t.doc = String(docOffset);
    t.helpContext = helpcontext;
    t.size = size;
    t.cbSizeVft = cbSizeVft;

    // Implemented interfaces: a chain in the reference table for a class; the base interface for an
    // interface (IDispatch, named by the header, for a dispatch interface that gives none).
    if (t.kind == TKIND_COCLASS) {
      int32_t next = cImplTypes ? datatype1 : -1;
      // The chain is followed exactly cImplTypes times. One that ends early fails the check, and
      // one that loops back on itself still stops.
      for (uint16_t i = 0; i < cImplTypes; ++i) {
        Check(next != -1);
        ByteReader ref = In(kRefTab, next, 16);
        Impl impl;
        impl.href = ref.U32();
        impl.flags = ref.I32();
        ref.I32();
        next = ref.I32();
        Check(ref.ok());
        CheckRef(impl.href);
        t.impls.push_back(impl);
      }
    } else if ((t.kind == TKIND_INTERFACE || t.kind == TKIND_DISPATCH) && cImplTypes) {
      // datatype1 depends on the kind: the head of the chain for a class, a base reference here, a
      // type code for an alias. If the header names no IDispatch either, the base stays -1 and
      // none is recorded.
      int32_t base = datatype1 == -1 && t.kind == TKIND_DISPATCH ? dispatchpos : datatype1;
      if (base != -1) {
        CheckRef(static_cast<HREFTYPE>(base));
        t.impls.push_back({static_cast<HREFTYPE>(base), 0});
      }
    } else if (t.kind == TKIND_ALIAS) {
      t.alias = Desc(lib, datatype1);
    }

    // Functions are counted in the low half and variables in the high half: 0x00020005 means 5
    // functions and 2 variables.
    size_t nfuncs = cElement & 0xFFFF;
    size_t nvars = cElement >> 16;
    size_t n = nfuncs + nvars;
    if (n == 0) return;
    ByteReader head = InFile(memoffset, 4);
    int32_t infolen = head.I32();
    Check(head.ok() && infolen >= 0);
    int64_t records = int64_t(memoffset) + 4;
    // The block holds a length, the records of that length, then three arrays of n numbers: member
    // ids, name offsets and record offsets. Functions come before variables in each array.
    ByteReader tables = InFile(records + infolen, n * 12);
    std::vector<int32_t> ids(n), names(n), offsets(n);
    for (auto& v : ids) v = tables.I32();
    for (auto& v : names) v = tables.I32();
    for (auto& v : offsets) v = tables.I32();
    Check(tables.ok());

    for (size_t k = 0; k < n; ++k) {
      // Offsets count from the first record, and four bytes must remain for the record's own
      // length word. With infolen 100, an offset of 60 allows a record of at most 40 bytes.
      Check(offsets[k] >= 0 && offsets[k] <= infolen - 4);
      ByteReader first = InFile(records + offsets[k], 4);
      uint32_t info = first.U32();
      size_t reclen = info & 0xFFFF;
      Check(first.ok() && reclen <= size_t(infolen - offsets[k]));
      ByteReader rec = InFile(records + offsets[k], reclen);
      if (k < nfuncs) {
        t.funcs.push_back(ReadFunc(lib, rec, reclen));
        // Id and name are kept in the arrays beside the records, so ReadFunc and ReadVar cannot
        // set them.
        t.funcs.back().memid = ids[k];
        t.funcs.back().name = Name(names[k]);
      } else {
        t.vars.push_back(ReadVar(lib, rec, reclen));
        t.vars.back().memid = ids[k];
        t.vars.back().name = Name(names[k]);
      }
    }
  }

  Func ReadFunc(Library& lib, ByteReader& rec, size_t reclen) {
    Check(reclen >= 24);
    Func f;
    rec.U32();
    int32_t dataType = rec.I32();
    uint32_t flags = rec.U32();
    int16_t vtableOffset = rec.I16();
    rec.I16();
    uint32_t fkccic = rec.U32();
    int16_t nargs = rec.I16();
    int16_t noptargs = rec.I16();
    Check(rec.ok() && nargs >= 0 && noptargs >= 0);
    // A record is 24 fixed bytes, optional numbers, one number per parameter if flag 0x1000 is
    // set, then 12 bytes per parameter. With 64 bytes, two parameters and the flag, 32 go to
    // parameters and 2 optional numbers remain.
    size_t paramBytes = size_t(nargs) * 12 + ((fkccic & 0x1000) ? size_t(nargs) * 4 : 0);
    Check(paramBytes <= reclen - 24);
    size_t optional = (reclen - 24 - paramBytes) / 4;
    std::vector<int32_t> opt(optional);
    for (auto& v : opt) v = rec.I32();
    f.funckind = static_cast<FUNCKIND>(fkccic & 0x7);
    uint32_t invkind = (fkccic >> 3) & 0xF;
    // Exactly one call kind must be set, as InvokeThrough compares it with single values. For
    // example, fkccic 0x409 splits into function kind 1, call kind 1 and calling convention 4.
    Check(invkind == 1 || invkind == 2 || invkind == 4 || invkind == 8);
    f.invkind = static_cast<INVOKEKIND>(invkind);
    f.callconv = static_cast<CALLCONV>((fkccic >> 8) & 0xF);
    f.oVft = vtableOffset;
    f.cParamsOpt = noptargs;
    f.flags = static_cast<WORD>(flags & 0xFFFF);
    f.result = Desc(lib, dataType);
    if (optional > 0) f.helpContext = static_cast<DWORD>(opt[0]);
    if (optional > 1) f.doc = String(opt[1]);
    // The parameters are located from the end of the record, which skips the per-parameter numbers
    // that are not read: in the 64-byte example they start at 40.
    Check(rec.Seek(reclen - size_t(nargs) * 12));
    for (int16_t i = 0; i < nargs; ++i) {
      Param p;
      int32_t type = rec.I32();
      int32_t name = rec.I32();
      uint32_t pflags = rec.U32();
      Check(rec.ok());
      p.type = Desc(lib, type);
      p.named = HasName(name);
      p.name = Name(name);
      p.flags = static_cast<USHORT>(pflags & 0xFFFF);
      f.params.push_back(std::move(p));
    }
    return f;
  }

  Var ReadVar(Library& lib, ByteReader& rec, size_t reclen) {
    Check(reclen >= 20);
    Var v;
    rec.U32();
    int32_t dataType = rec.I32();
    uint32_t flags = rec.U32();
    int16_t kind = rec.I16();
    rec.I16();
    int32_t value = rec.I32();
    Check(rec.ok() && kind >= VAR_PERINSTANCE && kind <= VAR_DISPATCH);
    // What follows the 20 fixed bytes is optional, and older or shorter records may stop before
    // the help context or the text.
    size_t optional = (reclen - 20) / 4;
    std::vector<int32_t> opt(optional);
    for (auto& o : opt) o = rec.I32();
    Check(rec.ok());
    v.kind = static_cast<VARKIND>(kind);
    v.type = Desc(lib, dataType);
    v.flags = static_cast<WORD>(flags & 0xFFFF);
    if (optional > 0) v.helpContext = static_cast<DWORD>(opt[0]);
    if (optional > 1) v.doc = String(opt[1]);
    // The same field is a coded constant or an instance offset, depending on the kind.
    if (v.kind == VAR_CONST) {
      v.value = Constant(value);
    } else {
      v.oInst = static_cast<ULONG>(value);
    }
    return v;
  }

  // A constant: small ones in the field itself (kind in bits 26 to 30, value in the 26 below),
  // others in the custom data table (a 16-bit kind, then the value).
  ConstValue Constant(int32_t field) {
    ConstValue c;
    if (field < 0) {
      c.vt = static_cast<VARTYPE>((uint32_t(field) & 0x7C000000u) >> 26);
      // 0x88000005 is kind 2, VT_I2, with value 5. The sign is not extended here: 0x8800FFFF
      // leaves 65535, and the cast to SHORT in ValueOf makes it -1.
      c.i = field & 0x03FFFFFF;
      Check(c.vt == VT_I2 || c.vt == VT_I4 || c.vt == VT_UI1 || c.vt == VT_UI2 || c.vt == VT_UI4 ||
            c.vt == VT_INT || c.vt == VT_UINT || c.vt == VT_BOOL || c.vt == VT_I1 || c.vt == VT_ERROR);
      return c;
    }
    ByteReader head = In(kCustData, field, 2);
    c.vt = head.U16();
    Check(head.ok());
    switch (c.vt) {
      case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_BOOL: case VT_ERROR: {
        ByteReader r = In(kCustData, int64_t(field) + 2, 4);
        // The value takes four bytes even for narrow kinds. The casts below drop the upper bytes
        // and restore the sign: 0x0000FFFF as VT_I2 becomes -1.
        c.i = r.I32();
        if (c.vt == VT_I2 || c.vt == VT_BOOL) c.i = static_cast<int16_t>(c.i);
        if (c.vt == VT_I1) c.i = static_cast<int8_t>(c.i);
        break;
      }
      case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT: {
        ByteReader r = In(kCustData, int64_t(field) + 2, 4);
        // Read unsigned, so 0xFFFFFFFF is kept as 4294967295 in the 64-bit field.
        c.i = r.U32();
        break;
      }
      case VT_I8: case VT_UI8: case VT_CY: {
        ByteReader r = In(kCustData, int64_t(field) + 2, 8);
        c.i = static_cast<LONGLONG>(r.U64());
        break;
      }
      case VT_R4: {
        ByteReader r = In(kCustData, int64_t(field) + 2, 4);
        uint32_t bits = r.U32();
        float f;
        std::memcpy(&f, &bits, 4);
        c.d = f;
        break;
      }
      case VT_R8: case VT_DATE: {
        ByteReader r = In(kCustData, int64_t(field) + 2, 8);
        uint64_t bits = r.U64();
        std::memcpy(&c.d, &bits, 8);
        break;
      }
      case VT_BSTR: {
        ByteReader r = In(kCustData, int64_t(field) + 2, 4);
        uint32_t len = r.U32();
        // The characters follow the 2-byte kind and the 4-byte length. In checks the length
        // against the segment before Text copies anything.
        ByteReader t = In(kCustData, int64_t(field) + 6, len);
        c.text = Text(t, len);
        break;
      }
      default:
        // An unknown kind has an unknown size, so it refuses the file.
        Check(false);
    }
    return c;
  }

  const uint8_t* data_;
  size_t size_;
  Seg segs_[kSegments];
  std::map<HREFTYPE, size_t> localRefs_;
  std::set<HREFTYPE> imports_;
};

}  // namespace

HRESULT Read(const uint8_t* data, size_t size, std::shared_ptr<Library>* out) {
  auto lib = std::make_shared<Library>();
  Reader reader(data, size);
  HRESULT hr = reader.Run(*lib);
  // *out is set on success only; after a failure it keeps what the caller had in it.
  if (SUCCEEDED(hr)) *out = std::move(lib);
  return hr;
}

}  // namespace pf::com::tlb
