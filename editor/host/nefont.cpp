// Font descriptions and the fonts made from them (see nefont.h).
#include "nefont.h"

#include <cstdlib>
#include <cstring>

#include "dbgutil.h"
#include "displayhelp.h"
#include "pf/module.h"

namespace {

// Converts font descriptions to Windows logical fonts and back, and holds the font handles made
// from them. A description names a face, picks one of five bitmap fonts or picks a stock font;
// FontDescToScreen resolves it in screen pixels, and FontDescToDevice reuses that result for the
// bitmap and stock kinds and rescales it. cFont::Create chooses between the two and remembers
// whether its handle is a stock one. The screen resolution and the bitmap font file are shared by
// all callers and set up once, on first use.
constexpr char kFontModule[] = "nefont";
constexpr char kFontFile[] = "qovfonts.fon";

struct sBitmapFont {
  const char* face;
  int points;
};
// Indexed by the description's kind, 0 to 4, so the order must not change.
constexpr sBitmapFont kBitmapFonts[] = {{"PL4x6", 6}, {"PL8x8", 8}, {"PL8x10", 10}, {"PL10x14", 12}, {"PL12x16", 15}};
// Indexed by kind minus kStockFirst; the range up to kStockLast must not outgrow this table.
constexpr int kStockObjects[] = {SYSTEM_FIXED_FONT, ANSI_FIXED_FONT, OEM_FIXED_FONT};

int ScreenDpi() {
  // Read once and kept, so every height uses the same resolution for the life of the process. A
  // resolution that is not positive becomes 96.
  static const int dpi = [] {
    cScreenMetrics m;
    m.Refresh();
    return m.logPixelsY > 0 ? m.logPixelsY : 96;
  }();
  return dpi;
}

BYTE PitchAndFamily(int32_t style, int32_t pitch, bool withFamily) {
  BYTE family = 0;
  // Roman wins when both family bits are set. Roman with pitch 2 gives 0x12.
  if (withFamily) family = (style & kFontRoman) ? 0x10 : (style & kFontSwiss) ? 0x20 : 0;
  return static_cast<BYTE>(family | (pitch == 1 ? 1 : pitch == 2 ? 2 : 0));
}

void CopyFace(char* to, const char* from) {
  // Zeroing all 32 bytes and copying at most 31 keeps the name terminated; a null face leaves it
  // empty.
  std::memset(to, 0, 32);
  if (from) std::strncpy(to, from, 31);
}

// The folder of the module holding this code (the library, or a program it is linked into), with
// its closing separator; empty when the module's name cannot be had.
std::string ModuleFolder() {
  char name[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(pf::ThisModule(), name, sizeof name);
  // A result that fills the buffer means the path was cut off, and a cut path could name the wrong
  // folder.
  if (n == 0 || n >= sizeof name) return {};
  const std::string path(name, n);
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Registered when the first font is described, which is before any bitmap font is used. Taken by
// full path beside the module, never searched for by bare name.
cBitmapFontFile& FontFile() {
  static cBitmapFontFile file(ModuleFolder());
  return file;
}

}  // namespace

const char* BitmapFontFace(int32_t kind) { return kind >= 0 && kind <= 4 ? kBitmapFonts[kind].face : nullptr; }

int BitmapFontHeight(int32_t kind) {
  if (kind < 0 || kind > 4) return 1;
  // Adding 36, half of 72, rounds to the nearest pixel: 10 points at 96 dpi give (960 + 36) / 72 =
  // 13.
  return (kBitmapFonts[kind].points * ScreenDpi() + 36) / 72;
}

cBitmapFontFile::cBitmapFontFile(const std::string& folder) {
  if (folder.empty()) return;
  m_path = folder + kFontFile;
  // AddFontResource returns the number of fonts added. On 0 the flag stays false, the destructor
  // removes nothing and the bitmap kinds fall back to a stock font.
  m_registered = AddFontResourceA(m_path.c_str()) > 0;
}

cBitmapFontFile::~cBitmapFontFile() {
  if (m_registered) RemoveFontResourceA(m_path.c_str());
}

const std::string& BitmapFontFilePath() { return FontFile().Path(); }
bool BitmapFontFileRegistered() { return FontFile().Registered(); }
void SetBitmapFontFileRegistered(bool registered) { FontFile().SetRegistered(registered); }

// ---- descriptions ----

int FontDescToScreen(const cFontDesc& desc, LOGFONTA* out) {
  const int32_t kind = desc.GetKind(), size = desc.GetSize(), style = desc.GetStyle(), pitch = desc.GetPitch();
  cStr face;
  desc.GetFace(face);
  if (!out) {
    AssertionFailed("No logical font", kFontModule, __LINE__);
    return 0;
  }
  std::memset(out, 0, sizeof *out);
  if (kind == cFontDesc::kNamed) {
    // A negative height asks GDI for the character height without internal leading. Size 12 at 96
    // dpi gives -16.
    out->lfHeight = -((size * ScreenDpi() + 36) / 72);
    out->lfWeight = (style & kFontBold) ? FW_BOLD : FW_NORMAL;
    out->lfItalic = (style & kFontItalic) ? 1 : 0;
    out->lfUnderline = (style & kFontUnderline) ? 1 : 0;
    out->lfOutPrecision = OUT_TT_PRECIS;
    out->lfQuality = PROOF_QUALITY;
    out->lfPitchAndFamily = PitchAndFamily(style, pitch, true);
    out->lfCharSet = (style & kFontSymbol) ? SYMBOL_CHARSET : ANSI_CHARSET;
    CopyFace(out->lfFaceName, face);
    return 1;
  }
  if (kind >= 0 && kind <= cFontDesc::kBitmapLast) {
    if (!BitmapFontFileRegistered()) {
      // Without the font file: the ANSI fixed font at the bitmap font's height.
      cFontDesc fallback;
      fallback.Set(6, nullptr, 10, 0, 0);
      // Recurses one level at most, since kind 6 lies outside the bitmap range. The height is
      // replaced afterwards because the stock font brings its own.
      if (!FontDescToScreen(fallback, out)) return 0;
      out->lfHeight = -BitmapFontHeight(kind);
      return 1;
    }
    CopyFace(out->lfFaceName, BitmapFontFace(kind));
    out->lfHeight = -BitmapFontHeight(kind);
    out->lfOutPrecision = OUT_TT_PRECIS;
    out->lfQuality = PROOF_QUALITY;
    out->lfPitchAndFamily = PitchAndFamily(style, pitch, false);
    out->lfCharSet = ANSI_CHARSET;
  } else {
    if (kind < cFontDesc::kStockFirst || kind > cFontDesc::kStockLast) return 0;
    HGDIOBJ stock = GetStockObject(kStockObjects[kind - cFontDesc::kStockFirst]);
    // GetObject overwrites the whole structure, which is why italic is set after this branch and
    // not before it.
    if (!stock || GetObjectA(stock, sizeof *out, out) == 0) return 0;
  }
  // Reached by the bitmap and stock kinds; of the style bits that change a font's look, they take
  // italic alone.
  out->lfItalic = (style & kFontItalic) ? 1 : 0;
  return 1;
}

int FontDescToDevice(const cFontDesc& desc, LOGFONTA* out, HDC dc) {
  if (!out || !dc) return 0;
  const int32_t kind = desc.GetKind(), size = desc.GetSize(), style = desc.GetStyle(), pitch = desc.GetPitch();
  cStr face;
  desc.GetFace(face);
  const int deviceDpi = GetDeviceCaps(dc, LOGPIXELSY);
  if (kind == cFontDesc::kNamed) {
    std::memset(out, 0, sizeof *out);
    out->lfHeight = -MulDiv(size, deviceDpi, 72);
    out->lfWeight = (style & kFontBold) ? FW_BOLD : FW_NORMAL;
    out->lfItalic = (style & kFontItalic) ? 1 : 0;
    out->lfUnderline = (style & kFontUnderline) ? 1 : 0;
    out->lfOutPrecision = OUT_TT_PRECIS;
    out->lfQuality = PROOF_QUALITY;
    out->lfPitchAndFamily = PitchAndFamily(style, pitch, true);
    CopyFace(out->lfFaceName, face);
    return 1;
  }
  const int screenDpi = ScreenDpi();
  if (FontDescToScreen(desc, out)) {
    // Turns screen pixels back into points before scaling to the device. A height of -13 at 96 dpi
    // gives (48 + 936) / 96 = 10 points, which is -83 on a 600 dpi printer.
    const int points = (screenDpi / 2 + std::abs(static_cast<int>(out->lfHeight)) * 72) / screenDpi;
    out->lfHeight = -MulDiv(points, deviceDpi, 72);
    out->lfItalic = (style & kFontItalic) ? 1 : 0;
    return 1;
  }
  // An unknown kind prints in Courier at the description's size.
  cFontDesc courier;
  // Sizes outside 1 to 254 become 10. The new description is of the named kind, so the call below
  // ends in the first branch.
  courier.Set(cFontDesc::kNamed, "Courier", size >= 1 && size <= 254 ? size : 10, 0, 0);
  return FontDescToDevice(courier, out, dc);
}

int FontDescFromLogFont(cFontDesc& desc, const LOGFONTA& font) {
  const int dpi = ScreenDpi();
  int32_t style = 0;
  if (font.lfItalic) style |= kFontItalic;
  if (font.lfUnderline) style |= kFontUnderline;
  if (font.lfPitchAndFamily & 0x10) style |= kFontRoman;
  if (font.lfPitchAndFamily & 0x20) style |= kFontSwiss;
  if (font.lfCharSet == SYMBOL_CHARSET) style |= kFontSymbol;
  // Weights below 700, semi-bold included, come back as not bold.
  if (font.lfWeight >= FW_BOLD) style |= kFontBold;
  char face[32] = {};
  // Copies 31 bytes into a zeroed array, so the name is terminated even if the source fills its
  // field.
  std::memcpy(face, font.lfFaceName, sizeof face - 1);
  const int32_t pitch = (font.lfPitchAndFamily & 1) ? 1 : (font.lfPitchAndFamily & 2) ? 2 : 0;
  desc.SetKind(cFontDesc::kNamed);
  // Reverses the screen scaling and ignores the sign of the height: -16 at 96 dpi gives (48 +
  // 1152) / 96 = 12.
  desc.SetSize((dpi / 2 + std::abs(static_cast<int>(font.lfHeight)) * 72) / dpi);
  desc.SetStyle(style);
  desc.SetFace(face);
  desc.SetPitch(pitch);
  return 1;
}

// ---- fonts ----

cFont::cFont(const char* face, int32_t size, int32_t style, HDC dc) {
  if (!face) AssertionFailed("Font without a face", kFontModule, __LINE__);
  if (size < 1) AssertionFailed("Font size below 1", kFontModule, __LINE__);
  LOGFONTA lf{};
  CopyFace(lf.lfFaceName, face);
  // Size 10 becomes -83 on a 600 dpi device but -13 on a 96 dpi screen.
  lf.lfHeight = dc ? -MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), 72) : -((size * ScreenDpi() + 36) / 72);
  lf.lfQuality = PROOF_QUALITY;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  if (style == 0)
    lf.lfWeight = FW_NORMAL;
  else if (style & kFontBold)
    lf.lfWeight = FW_BOLD;
  lf.lfItalic = (style & kFontItalic) ? 1 : 0;
  lf.lfUnderline = (style & kFontUnderline) ? 1 : 0;
  if (!Attach(CreateFontIndirectA(&lf))) AssertionFailed("Font not created", kFontModule, __LINE__);
}

cFont::~cFont() { DeleteHandle(); }

void cFont::DeleteHandle() {
  // Stock fonts belong to the system and are just let go. The flag is reset below so that the next
  // handle is deleted as usual.
  if (m_handle && !m_stock) DeleteObject(m_handle);
  m_handle = nullptr;
  m_stock = false;
}

// Takes ownership of the handle. It must not be the one already held, as that one is deleted
// first.
bool cFont::Attach(HFONT font) {
  DeleteHandle();
  m_handle = font;
  return font != nullptr;
}

// The caller takes over the handle, and the destructor then finds nothing to delete.
HFONT cFont::Detach() {
  HFONT h = m_handle;
  m_handle = nullptr;
  m_stock = false;
  return h;
}

bool cFont::Create(const cFontDesc& desc, HDC dc) {
  m_desc = desc;
  DeleteHandle();
  const int32_t stockKind = desc.GetKind();
  if (stockKind >= cFontDesc::kStockFirst && stockKind <= cFontDesc::kStockLast) {
    // Used as it is, so a stock font keeps its own size and ignores both dc and the italic style.
    m_handle = static_cast<HFONT>(GetStockObject(kStockObjects[stockKind - cFontDesc::kStockFirst]));
    m_stock = true;
    return m_handle != nullptr;
  }
  LOGFONTA lf;
  // With a device context the font is sized for that device; without one the screen description
  // below applies.
  if (dc && FontDescToDevice(desc, &lf, dc)) return Attach(CreateFontIndirectA(&lf));
  if (!FontDescToScreen(desc, &lf)) return false;
  return Attach(CreateFontIndirectA(&lf));
}

int cFont::CharHeight() const {
  HDC dc = GetDC(nullptr);
  // Without a handle, the DC's default font is measured.
  HGDIOBJ old = m_handle ? SelectObject(dc, m_handle) : nullptr;
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, "A", 1, &s);
  // The font must be out of the DC before the DC is released, or DeleteHandle could not delete it
  // later.
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return static_cast<int16_t>(s.cy);
}
