/* The PE image checks of pe-run's loader: every size, count and address the loader uses is held
   to the file or to the image before it is used, so that a file that is no valid program is
   refused with a reason before anything of it runs. Freestanding C (no library, no system calls):
   the runner and the host's tests and fuzz target compile the same functions. */
#ifndef PERUN_PEIMAGE_H
#define PERUN_PEIMAGE_H

typedef unsigned long long pe_u64;

/* Largest image the loader maps (SizeOfImage), and most sections a Windows image may have. */
#define PE_MAX_IMAGE (1u << 30)
#define PE_MAX_SECTIONS 96u

struct pe_layout {
  unsigned pe;      /* file offset of the PE signature */
  unsigned opt;     /* file offset of the optional header */
  unsigned sec;     /* file offset of the section table */
  unsigned nsec, ndirs;
  unsigned want;    /* preferred base */
  unsigned size;    /* SizeOfImage */
  unsigned hdrs;    /* SizeOfHeaders */
  unsigned entry;   /* entry point RVA (0: none) */
};

static unsigned pe_rd16(const unsigned char* p) { return (unsigned)p[0] | ((unsigned)p[1] << 8); }
static unsigned pe_rd32(const unsigned char* p) {
  return (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24);
}

/* The headers of a file of `fsize` bytes: 0 when they hold, else the reason. */
static const char* pe_readHeaders(const unsigned char* f, unsigned fsize, struct pe_layout* l) {
  if (fsize < 0x40 || f[0] != 'M' || f[1] != 'Z') return "not an executable";
  l->pe = pe_rd32(f + 0x3C);
  if ((pe_u64)l->pe + 0x18 + 96 > fsize) return "the PE header lies past the end of the file";
  if (pe_rd32(f + l->pe) != 0x4550 || pe_rd16(f + l->pe + 4) != 0x14C || pe_rd16(f + l->pe + 0x18) != 0x10B)
    return "not a 32-bit x86 PE image";
  l->nsec = pe_rd16(f + l->pe + 6);
  unsigned optSize = pe_rd16(f + l->pe + 0x14);
  l->opt = l->pe + 0x18;
  if (optSize < 96 || (pe_u64)l->opt + optSize > fsize) return "the optional header is cut short";
  const unsigned char* opt = f + l->opt;
  l->entry = pe_rd32(opt + 16);
  l->want = pe_rd32(opt + 28);
  l->size = pe_rd32(opt + 56);
  l->hdrs = pe_rd32(opt + 60);
  l->ndirs = pe_rd32(opt + 92);
  if (l->ndirs > 16 || 96 + 8 * (pe_u64)l->ndirs > optSize) return "the data directories do not fit the optional header";
  if (l->size == 0 || l->size > PE_MAX_IMAGE) return "the image size is out of range";
  if (l->hdrs > l->size) return "the headers are larger than the image";
  if ((pe_u64)l->want + l->size > 0x100000000ull || (l->want & 0xFFFF)) return "the image base is out of range";
  if (l->entry >= l->size) return "the entry point lies outside the image";
  l->sec = l->opt + optSize;
  if (l->nsec == 0 || l->nsec > PE_MAX_SECTIONS) return "the section count is out of range";
  if ((pe_u64)l->sec + 40ull * l->nsec > fsize) return "the section table lies past the end of the file";
  for (unsigned i = 0; i < l->nsec; ++i) {
    const unsigned char* s = f + l->sec + 40 * i;
    unsigned vsize = pe_rd32(s + 8), va = pe_rd32(s + 12), raw = pe_rd32(s + 16), off = pe_rd32(s + 20);
    if ((pe_u64)va + (vsize > raw ? vsize : raw) > l->size) return "a section lies outside the image";
    if (raw && (pe_u64)off + raw > fsize) return "a section's bytes lie past the end of the file";
  }
  return 0;
}

/* Copies the headers and the sections of a file whose headers hold into `img` (l->size bytes,
   zeroed). */
static void pe_copySections(const unsigned char* f, unsigned fsize, const struct pe_layout* l, unsigned char* img) {
  unsigned hdrs = l->hdrs < fsize ? l->hdrs : fsize;
  for (unsigned k = 0; k < hdrs; ++k) img[k] = f[k];
  for (unsigned i = 0; i < l->nsec; ++i) {
    const unsigned char* s = f + l->sec + 40 * i;
    unsigned va = pe_rd32(s + 12), raw = pe_rd32(s + 16), off = pe_rd32(s + 20);
    for (unsigned k = 0; k < raw; ++k) img[va + k] = f[off + k];
  }
}

/* Whether `bytes` at image offset `rva` lie inside an image of `size` bytes. */
static int pe_inside(unsigned size, unsigned rva, pe_u64 bytes) { return (pe_u64)rva + bytes <= size; }

/* Whether a zero-ended name starts at `rva` and ends inside the image. */
static int pe_nameInside(const unsigned char* img, unsigned size, unsigned rva) {
  for (unsigned k = rva; k < size; ++k)
    if (!img[k]) return 1;
  return 0;
}

/* The data directories of a copied image: base relocations, imports, exports and thread-local
   storage, every entry and the bytes it points at inside the image. 0 when they hold. */
static const char* pe_checkDirectories(const unsigned char* img, const struct pe_layout* l) {
  const unsigned char* dirs = img + l->opt + 96;
  const unsigned size = l->size;
  if (!pe_inside(size, l->opt + 96, 8ull * l->ndirs)) return "the data directories lie outside the image";
  /* Exports (DLLs): the tables and every name. */
  if (l->ndirs > 0 && pe_rd32(dirs)) {
    unsigned ex = pe_rd32(dirs);
    if (!pe_inside(size, ex, 40)) return "the export directory lies outside the image";
    unsigned nfuncs = pe_rd32(img + ex + 20), nnames = pe_rd32(img + ex + 24);
    unsigned funcs = pe_rd32(img + ex + 28), names = pe_rd32(img + ex + 32), ords = pe_rd32(img + ex + 36);
    if (!pe_inside(size, funcs, 4ull * nfuncs) || !pe_inside(size, names, 4ull * nnames) ||
        !pe_inside(size, ords, 2ull * nnames))
      return "the export tables lie outside the image";
    for (unsigned i = 0; i < nnames; ++i) {
      if (!pe_nameInside(img, size, pe_rd32(img + names + 4 * i))) return "an export name lies outside the image";
      if (pe_rd16(img + ords + 2 * i) >= nfuncs) return "an export names no function";
    }
  }
  /* Imports: descriptors up to the zero one, each library name, and each thunk's name. */
  if (l->ndirs > 1 && pe_rd32(dirs + 8)) {
    unsigned d = pe_rd32(dirs + 8);
    for (;; d += 20) {
      if (!pe_inside(size, d, 20)) return "the import directory lies outside the image";
      if (!pe_rd32(img + d + 12)) break;
      if (!pe_nameInside(img, size, pe_rd32(img + d + 12))) return "an imported library's name lies outside the image";
      unsigned iat = pe_rd32(img + d + 16), ilt = pe_rd32(img + d) ? pe_rd32(img + d) : iat;
      for (unsigned k = 0;; ++k) {
        if (!pe_inside(size, ilt, 4ull * (k + 1)) || !pe_inside(size, iat, 4ull * (k + 1)))
          return "an import table lies outside the image";
        unsigned e = pe_rd32(img + ilt + 4 * k);
        if (!e) break;
        if (!(e & 0x80000000u) && (!pe_inside(size, e, 3) || !pe_nameInside(img, size, e + 2)))
          return "an imported name lies outside the image";
      }
    }
  }
  /* Base relocations: each block and each place it changes. */
  if (l->ndirs > 5 && pe_rd32(dirs + 40)) {
    unsigned r = pe_rd32(dirs + 40), n = pe_rd32(dirs + 44);
    if (!pe_inside(size, r, n)) return "the relocations lie outside the image";
    for (unsigned at = r; at + 8 <= r + n;) {
      unsigned page = pe_rd32(img + at), blk = pe_rd32(img + at + 4);
      if (blk < 8 || (pe_u64)at + blk > (pe_u64)r + n) return "a relocation block is cut short";
      for (unsigned k = 8; k + 2 <= blk; k += 2) {
        unsigned e = pe_rd16(img + at + k);
        if ((e >> 12) == 3 && !pe_inside(size, page + (e & 0xFFF), 4)) return "a relocation lies outside the image";
      }
      at += blk;
    }
  }
  /* Thread-local storage: the directory inside the image; its addresses are checked by the
     loader once the image is placed (they are addresses, not offsets). */
  if (l->ndirs > 9 && pe_rd32(dirs + 72) && pe_rd32(dirs + 76) >= 24) {
    if (!pe_inside(size, pe_rd32(dirs + 72), 24)) return "the thread-local storage directory lies outside the image";
  }
  return 0;
}

/* Whether the absolute address range [va, va + bytes) lies in the image placed at `base`. */
static inline int pe_vaInside(unsigned base, unsigned size, unsigned va, pe_u64 bytes) {
  return va >= base && (pe_u64)(va - base) + bytes <= size;
}

#endif
