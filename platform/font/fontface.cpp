// Realising logical fonts: the built-in proportional and fixed-pitch families under the face
// names the system asks for, fonts added from font resource files, face matching by name, pitch,
// family and height, and bold, italic and integer-scaled faces made from a design's glyphs.
#include "pfi/fontface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "builtin.h"
#include "design.h"

namespace pf::font {

namespace {

using builtin::FamilyId;

// The face names the built-in families answer to. A request naming one of them gets the name
// back from GetTextFace, and the family nibble and character set given here.
struct Alias {
  const char* name;
  FamilyId family;
  uint8_t familyBits;
  uint8_t charSet;
};

constexpr uint8_t kFfRoman = 0x10, kFfSwiss = 0x20, kFfModern = 0x30;
constexpr uint8_t kOemCharset = 255;

constexpr Alias kAliases[] = {
    {"MS Sans Serif", builtin::kProportional, kFfSwiss, 0},
    {"MS Serif", builtin::kProportional, kFfRoman, 0},
    {"Small Fonts", builtin::kProportional, kFfSwiss, 0},
    {"System", builtin::kProportional, kFfSwiss, 0},
    {"Helv", builtin::kProportional, kFfSwiss, 0},
    {"Tms Rmn", builtin::kProportional, kFfRoman, 0},
    {"Arial", builtin::kProportional, kFfSwiss, 0},
    {"Times New Roman", builtin::kProportional, kFfRoman, 0},
    {"MS Shell Dlg", builtin::kProportional, kFfSwiss, 0},
    {"Courier", builtin::kFixed, kFfModern, 0},
    {"Courier New", builtin::kFixed, kFfModern, 0},
    {"Fixedsys", builtin::kFixed, kFfModern, 0},
    // FIXME: the OEM face draws Windows-1252 glyphs, not those of the OEM code page.
    {"Terminal", builtin::kFixed, kFfModern, kOemCharset},
};
constexpr const Alias& kSansSerif = kAliases[0];
constexpr const Alias& kSerif = kAliases[1];
constexpr const Alias& kCourier = kAliases[9];
constexpr const Alias& kTerminal = kAliases[12];

// A request of height 0 gets the cell of the system font.
constexpr int kDefaultCell = 16;

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::shared_ptr<const Design> FromBuiltin(const builtin::DesignData& b) {
  auto d = std::make_shared<Design>();
  d->cell = b.cell;
  d->ascent = b.ascent;
  d->internalLeading = b.cell - b.em;
  d->aveWidth = b.aveWidth;
  d->weight = b.bold ? 700 : 400;
  d->pitchAndFamily = b.family == builtin::kFixed ? kFfModern : static_cast<uint8_t>(kFfSwiss | 1);
  d->firstChar = 0x20;
  d->lastChar = 0xff;
  d->defaultChar = 0x7f;  // undefined in Windows-1252; its glyph is the box
  d->breakChar = 0x20;
  d->widths.assign(b.widths, b.widths + 224);
  d->offsets.assign(b.offsets, b.offsets + 224);
  d->bits = b.bits;
  d->bitsSize = b.bitsSize;
  d->maxWidth = *std::max_element(d->widths.begin(), d->widths.end());
  return d;
}

const std::vector<std::shared_ptr<const Design>>& BuiltinDesigns(FamilyId family) {
  static const auto designs = [] {
    std::array<std::vector<std::shared_ptr<const Design>>, 2> all;
    for (int i = 0; i < builtin::kDesignCount; ++i)
      all[builtin::kDesigns[i].family].push_back(FromBuiltin(builtin::kDesigns[i]));
    return all;
  }();
  return designs[family];
}

// Glyph pixels of a design, for the faces made from it.
bool Pixel(const Design& d, size_t index, int x, int y) {
  const int w = d.widths[index];
  if (x < 0 || x >= w || y < 0 || y >= d.cell) return false;
  const size_t stride = (static_cast<size_t>(w) + 7) / 8;
  return d.bits[d.offsets[index] + static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] & (0x80 >> (x % 8));
}

// The glyphs of one making of a design, shared by every face realised from it (faces that differ
// only in underline, strike-out or the names they answer to).
struct GlyphSet {
  std::shared_ptr<const Design> design;  // keeps the bits alive
  std::vector<Glyph> glyphs;             // code firstChar + i
  std::vector<uint8_t> store;            // glyphs made for this set
};

class FaceImpl final : public Face {
 public:
  const Metrics& metrics() const override { return metrics_; }
  std::string faceName() const override { return name_; }
  int advance(uint8_t ch) const override { return glyphs_[ch].width; }
  Glyph glyph(uint8_t ch) const override { return glyphs_[ch]; }

  Metrics metrics_;
  std::string name_;
  std::array<Glyph, 256> glyphs_{};
  std::shared_ptr<const GlyphSet> set_;  // owns what glyphs_ point into
};

// How a face is made from a design: the design's glyphs, emboldened and sheared as asked, then
// every pixel repeated scale x scale.
struct Making {
  std::shared_ptr<const Design> design;
  int scale = 1;
  bool bold = false;    // embolden
  bool italic = false;  // shear

  // Synthesised italic leans one pixel every five rows; bold smears one pixel to the right.
  int overhang() const { return (bold ? 1 : 0) + (italic ? (design->cell - 1) / 5 : 0); }
  bool operator<(const Making& o) const {
    return std::tie(design, scale, bold, italic) < std::tie(o.design, o.scale, o.bold, o.italic);
  }
};

// Rows above the baseline of the strike-out's top row in the design: half the x-height.
int StrikeOutPosition(const Design& d) {
  if ('x' >= d.firstChar && 'x' <= d.lastChar) {
    const size_t index = 'x' - d.firstChar;
    for (int y = 0; y < d.ascent; ++y)
      for (int x = 0; x < d.widths[index]; ++x)
        if (Pixel(d, index, x, y)) return std::clamp((d.ascent - y) / 2 + 1, 1, std::max(1, d.ascent));
  }
  return std::max(1, d.em() / 3);
}

std::shared_ptr<const GlyphSet> MakeGlyphs(const Making& mk) {
  const Design& d = *mk.design;
  auto set = std::make_shared<GlyphSet>();
  set->design = mk.design;
  const int s = mk.scale;
  const int over = mk.overhang();
  const size_t count = d.widths.size();
  set->glyphs.resize(count);
  if (s == 1 && over == 0) {
    for (size_t i = 0; i < count; ++i)
      set->glyphs[i] = Glyph{d.widths[i], d.cell, (d.widths[i] + 7) / 8, d.bits + d.offsets[i]};
    return set;
  }
  const int height = d.cell * s;
  std::vector<size_t> offsets(count);
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    Glyph& g = set->glyphs[i];
    g.width = (d.widths[i] + over) * s;
    g.height = height;
    g.stride = (g.width + 7) / 8;
    offsets[i] = total;
    total += static_cast<size_t>(g.stride) * height;
  }
  set->store.assign(total, 0);
  for (size_t i = 0; i < count; ++i) {
    Glyph& g = set->glyphs[i];
    uint8_t* out = set->store.data() + offsets[i];
    const size_t stride = static_cast<size_t>(g.stride);
    for (int y = 0; y < d.cell; ++y) {
      // One design row, styled, widened into the first of its s output rows, then repeated.
      uint8_t* first = out + static_cast<size_t>(y) * s * stride;
      const int lean = mk.italic ? (d.cell - 1 - y) / 5 : 0;
      for (int x = 0; x < d.widths[i] + over; ++x) {
        const int bx = x - lean;  // position before the shear
        bool ink = bx >= 0 && Pixel(d, i, bx, y);
        if (mk.bold && !ink && bx >= 1) ink = Pixel(d, i, bx - 1, y);
        if (!ink) continue;
        for (int xx = x * s; xx < (x + 1) * s; ++xx) first[xx / 8] |= static_cast<uint8_t>(0x80 >> (xx % 8));
      }
      for (int r = 1; r < s; ++r) std::copy(first, first + stride, first + r * stride);
    }
    g.bits = out;
  }
  return set;
}

std::shared_ptr<const Face> MakeFace(const Making& mk, std::shared_ptr<const GlyphSet> set, const Request& rq,
                                     const std::string& name, const Alias* alias) {
  const Design& d = *mk.design;
  auto face = std::make_shared<FaceImpl>();
  face->name_ = name;
  const int s = mk.scale;
  const int over = mk.overhang();

  Metrics& m = face->metrics_;
  m.height = d.cell * s;
  m.ascent = d.ascent * s;
  m.descent = m.height - m.ascent;
  m.internalLeading = d.internalLeading * s;
  m.externalLeading = d.externalLeading * s;
  m.aveCharWidth = (d.aveWidth + over) * s;
  m.maxCharWidth = (d.maxWidth + over) * s;
  m.weight = mk.bold ? 700 : d.weight;
  m.overhang = over * s;
  m.digitizedAspectX = d.dpiX;
  m.digitizedAspectY = d.dpiY;
  m.firstChar = d.firstChar;
  m.lastChar = d.lastChar;
  m.defaultChar = d.defaultChar;
  m.breakChar = d.breakChar;
  m.italic = rq.italic || d.italic;
  m.underline = rq.underline || d.underline;
  m.strikeOut = rq.strikeOut || d.strikeOut;
  m.pitchAndFamily = alias ? static_cast<uint8_t>((d.pitchAndFamily & 0x0f) | alias->familyBits) : d.pitchAndFamily;
  m.charSet = alias ? alias->charSet : d.charSet;
  m.underlineThickness = s;
  m.underlinePosition = std::min(s, m.descent - s);
  m.strikeOutPosition = StrikeOutPosition(d) * s;

  const size_t defaultIndex = static_cast<size_t>(d.defaultChar - d.firstChar);
  for (int ch = 0; ch < 256; ++ch) {
    const bool inRange = ch >= d.firstChar && ch <= d.lastChar;
    face->glyphs_[ch] = set->glyphs[inRange ? static_cast<size_t>(ch - d.firstChar) : defaultIndex];
  }
  face->set_ = std::move(set);
  return face;
}

// Fonts added from files or images, in the order they were first added.
struct Added {
  std::string key;
  int refs = 0;
  std::vector<std::shared_ptr<const Design>> designs;
};

struct State {
  std::mutex lock;
  std::vector<Added> added;
  std::map<std::string, std::shared_ptr<const Face>> cache;
  // Glyphs already made, for the faces of other requests that come to the same making.
  std::map<Making, std::weak_ptr<const GlyphSet>> glyphSets;
};

State& Global() {
  static State* state = new State;  // never destroyed: faces may be realised during exit
  return *state;
}

std::string CacheKey(const Request& rq, int weight) {
  std::string key = std::to_string(rq.height) + ',' + std::to_string(rq.width) + ',' + std::to_string(weight) + ',' +
                    (rq.italic ? '1' : '0') + (rq.underline ? '1' : '0') + (rq.strikeOut ? '1' : '0') + ',' +
                    std::to_string(rq.charSet) + ',' + std::to_string(rq.pitchAndFamily) + ',';
  for (char c : rq.faceName) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return key;
}

const Alias* FindAlias(const std::string& name) {
  for (const Alias& a : kAliases)
    if (SameName(a.name, name)) return &a;
  return nullptr;
}

// The built-in face a request without a known name falls back to.
const Alias& FallbackAlias(const Request& rq) {
  const int pitch = rq.pitchAndFamily & 3;
  const int family = rq.pitchAndFamily & 0xf0;
  if (rq.charSet == kOemCharset) return kTerminal;
  if (pitch == 1) return kCourier;
  if (pitch == 0 && family == kFfModern) return kCourier;
  return family == kFfRoman ? kSerif : kSansSerif;
}

// Scaled faces: at most this factor, and at most this many pixels larger than asked.
constexpr int kMaxScale = 16;
constexpr int kScaledExcess = 1;

Making Choose(const std::vector<std::shared_ptr<const Design>>& designs, const Request& rq, int weight) {
  const bool byEm = rq.height < 0;
  constexpr int kTallest = 1 << 20;  // far beyond anything drawn; keeps the arithmetic in range
  const int target = rq.height > 0 ? std::min(rq.height, kTallest)
                     : rq.height < 0 ? (rq.height < -kTallest ? kTallest : -rq.height)
                                     : kDefaultCell;
  const bool wantBold = weight >= 600;
  auto measure = [&](const Design& d, int scale) { return (byEm ? d.em() : d.cell) * scale; };
  int largest = 0;
  for (const auto& d : designs) largest = std::max(largest, measure(*d, 1));
  // Scaled designs only serve requests well beyond the largest design (printer resolutions, say):
  // requests among the designs keep them as drawn, one pixel for one.
  const bool scaling = target >= largest + std::max(2, largest / 8);

  Making best;
  std::tuple<int, int, int, int, int, int, int> bestScore{INT_MAX, 0, 0, 0, 0, 0, 0};
  for (int scale = 1; scale <= (scaling ? kMaxScale : 1); ++scale) {
    for (size_t order = 0; order < designs.size(); ++order) {
      const Design& d = *designs[order];
      const int size = measure(d, scale);
      if (scale > 1 && size > target + kScaledExcess) continue;
      const int widthDistance = rq.width > 0 ? std::abs(d.aveWidth * scale - rq.width) : 0;
      const bool isBold = d.weight >= 600;
      std::tuple<int, int, int, int, int, int, int> score{
          std::abs(size - target), size > target ? 1 : 0, widthDistance, isBold != wantBold ? 1 : 0,
          rq.italic != d.italic ? 1 : 0, scale, static_cast<int>(order)};
      if (score < bestScore) {
        bestScore = score;
        best.design = designs[order];
        best.scale = scale;
      }
    }
  }
  best.bold = wantBold && best.design->weight < 600;
  best.italic = rq.italic && !best.design->italic;
  return best;
}

// Forgets glyphs no face uses any more (and with them the designs of removed fonts).
void DropUnusedGlyphs(State& st) {
  for (auto at = st.glyphSets.begin(); at != st.glyphSets.end();)
    at = at->second.expired() ? st.glyphSets.erase(at) : std::next(at);
}

// The glyphs of a making, made once while any face still uses them.
std::shared_ptr<const GlyphSet> GlyphsFor(State& st, const Making& mk) {
  auto it = st.glyphSets.find(mk);
  if (it != st.glyphSets.end())
    if (auto set = it->second.lock()) return set;
  DropUnusedGlyphs(st);
  auto set = MakeGlyphs(mk);
  st.glyphSets[mk] = set;
  return set;
}

std::shared_ptr<const Face> RealizeLocked(State& st, const Request& rq, int weight) {
  if (!rq.faceName.empty()) {
    std::vector<std::shared_ptr<const Design>> named;
    for (const Added& a : st.added)
      for (const auto& d : a.designs)
        if (SameName(d->faceName, rq.faceName)) named.push_back(d);
    if (!named.empty()) {
      const Making chosen = Choose(named, rq, weight);
      return MakeFace(chosen, GlyphsFor(st, chosen), rq, chosen.design->faceName, nullptr);
    }
  }
  const Alias* alias = rq.faceName.empty() ? nullptr : FindAlias(rq.faceName);
  if (!alias) alias = &FallbackAlias(rq);
  const Making chosen = Choose(BuiltinDesigns(alias->family), rq, weight);
  return MakeFace(chosen, GlyphsFor(st, chosen), rq, alias->name, alias);
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>* out) {
  constexpr off_t kLimit = 64 << 20;  // far beyond any font file
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat sb {};
  bool ok = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size <= kLimit;
  if (ok) {
    out->resize(static_cast<size_t>(sb.st_size));
    size_t got = 0;
    while (got < out->size()) {
      const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    out->resize(got);
  }
  ::close(fd);
  return ok;
}

std::string FileKey(const std::string& hostPath) {
  char* real = ::realpath(hostPath.c_str(), nullptr);
  std::string key = "file:" + std::string(real ? real : hostPath.c_str());
  std::free(real);
  return key;
}

Added* FindAdded(State& st, const std::string& key) {
  for (Added& a : st.added)
    if (a.key == key) return &a;
  return nullptr;
}

int AddDesigns(const std::string& key, const std::vector<uint8_t>* data) {
  State& st = Global();
  std::lock_guard<std::mutex> hold(st.lock);
  if (Added* a = FindAdded(st, key)) {
    ++a->refs;
    return static_cast<int>(a->designs.size());
  }
  if (!data) return 0;
  auto designs = ReadFontResourceFile(data->data(), data->size(), nullptr);
  if (designs.empty()) return 0;
  Added a;
  a.key = key;
  a.refs = 1;
  a.designs.assign(designs.begin(), designs.end());
  st.added.push_back(std::move(a));
  st.cache.clear();
  DropUnusedGlyphs(st);
  return static_cast<int>(st.added.back().designs.size());
}

bool RemoveDesigns(const std::string& key) {
  State& st = Global();
  std::lock_guard<std::mutex> hold(st.lock);
  for (auto it = st.added.begin(); it != st.added.end(); ++it) {
    if (it->key != key) continue;
    if (--it->refs == 0) {
      st.added.erase(it);
      st.cache.clear();  // faces already handed out keep their designs alive
      DropUnusedGlyphs(st);
    }
    return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<const Face> Realize(const Request& request) {
  const int weight = request.weight == 0 ? 400 : request.weight;
  State& st = Global();
  std::lock_guard<std::mutex> hold(st.lock);
  const std::string key = CacheKey(request, weight);
  auto it = st.cache.find(key);
  if (it != st.cache.end()) return it->second;
  auto face = RealizeLocked(st, request, weight);
  st.cache.emplace(key, face);
  return face;
}

std::vector<std::string> FaceNames() {
  std::vector<std::string> names;
  for (const Alias& a : kAliases) names.emplace_back(a.name);
  State& st = Global();
  std::lock_guard<std::mutex> hold(st.lock);
  for (const Added& a : st.added)
    for (const auto& d : a.designs)
      if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, d->faceName); }))
        names.push_back(d->faceName);
  return names;
}

std::vector<int> DesignHeights(const std::string& faceName) {
  std::vector<int> heights;
  {
    State& st = Global();
    std::lock_guard<std::mutex> hold(st.lock);
    for (const Added& a : st.added)
      for (const auto& d : a.designs)
        if (SameName(d->faceName, faceName)) heights.push_back(d->cell);
  }
  if (heights.empty())
    if (const Alias* alias = FindAlias(faceName))
      for (const auto& d : BuiltinDesigns(alias->family)) heights.push_back(d->cell);
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  return heights;
}

int AddFontFile(const std::string& hostPath) {
  const std::string key = FileKey(hostPath);
  {
    State& st = Global();
    std::lock_guard<std::mutex> hold(st.lock);
    if (Added* a = FindAdded(st, key)) {
      ++a->refs;
      return static_cast<int>(a->designs.size());
    }
  }
  std::vector<uint8_t> data;
  if (!ReadHostFile(hostPath, &data)) return 0;
  return AddDesigns(key, &data);
}

bool RemoveFontFile(const std::string& hostPath) { return RemoveDesigns(FileKey(hostPath)); }

int AddFontImage(const std::string& key, const std::vector<uint8_t>& fntImage) {
  return AddDesigns("image:" + key, &fntImage);
}

bool RemoveFontImage(const std::string& key) { return RemoveDesigns("image:" + key); }

Request StockRequest(int stockIndex) {
  Request rq;
  switch (stockIndex) {
    case 10:  // OEM_FIXED_FONT
      rq.faceName = "Terminal";
      rq.height = 12;
      rq.charSet = kOemCharset;
      rq.pitchAndFamily = kFfModern | 1;
      break;
    case 11:  // ANSI_FIXED_FONT
      rq.faceName = "Courier";
      rq.height = 13;
      rq.pitchAndFamily = kFfModern | 1;
      break;
    case 12:  // ANSI_VAR_FONT
      rq.faceName = "MS Sans Serif";
      rq.height = 13;
      rq.pitchAndFamily = kFfSwiss | 2;
      break;
    case 16:  // SYSTEM_FIXED_FONT
      rq.faceName = "Fixedsys";
      rq.height = 15;
      rq.pitchAndFamily = kFfModern | 1;
      break;
    case 17:  // DEFAULT_GUI_FONT
      rq.faceName = "MS Sans Serif";
      rq.height = -11;
      rq.pitchAndFamily = kFfSwiss | 2;
      break;
    default:  // SYSTEM_FONT 13, DEVICE_DEFAULT_FONT 14
      rq.faceName = "System";
      rq.height = 16;
      rq.weight = 700;
      rq.pitchAndFamily = kFfSwiss | 2;
      break;
  }
  return rq;
}

}  // namespace pf::font
