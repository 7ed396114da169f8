// The icon and cursor document: the directory reader and writer, the image list and its undo.
#include "easel/multiimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pf/bytes.h"

namespace {

constexpr HRESULT kLoadFailed = (HRESULT)0x80070000;

std::string Format(const char* pattern, int a, int b, int c) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b, c);
  return buf;
}

// The messages of the two editors: directory, size and colour-count errors.
struct Texts {
  UINT dirId, sizeId, colorId;
  const char *dir, *size, *color;
};
const Texts kIconTexts{1606, 1607, 1608, "Invalid icon directory data", "Invalid icon size is found in the icon header",
                       "Invalid color count specified in the icon resource header"};
const Texts kCursorTexts{1904, 1905, 1906, "Invalid cursor directory data",
                         "Invalid cursor size is found in the cursor header",
                         "Invalid color count specified in the cursor resource header"};

// Thrown inside a read to abort it: every image read so far is dropped.
struct AbortRead {};

}  // namespace

// ---- undo actions ----

class PixelAction : public GE_CUndoAction {
 public:
  explicit PixelAction(GE_CMultiImageDoc& d) : doc(d) {}
  GE_CMultiImageDoc& doc;
  GE_CMultiImageDoc::Key key{};
  GE_ImageSnapshot before, after;
  void Undo() override {
    GE_CImage* im = doc.Find(key);
    if (!im) return;
    doc.SetCurrentImage(im);
    if (after.picture.IsEmpty()) after.Save(*im);
    before.Restore(*im);
  }
  void Redo() override {
    GE_CImage* im = doc.Find(key);
    if (!im) return;
    doc.SetCurrentImage(im);
    if (before.picture.IsEmpty()) before.Save(*im);
    after.Restore(*im);
  }
};

class ImageListAction : public GE_CUndoAction {
 public:
  explicit ImageListAction(GE_CMultiImageDoc& d) : doc(d) {}
  GE_CMultiImageDoc& doc;
  bool created = false;  // a new image (undo removes it), else a deleted one (undo brings it back)
  GE_CMultiImageDoc::Key key{};
  POINT hotspot{0, 0};
  std::vector<uint8_t> stream;
  void Save(GE_CImage& im) {
    stream.clear();
    hotspot = im.GetHotSpot();
    doc.WriteImage(stream, im);
  }
  void Bring() {
    auto im = doc.ReadImageData(stream.data(), stream.size(), key.width, key.height, key.depth);
    if (!im || !im->ToDevice()) return;
    im->SetHotSpot(hotspot);
    GE_CImage* raw = im.get();
    doc.Append(std::move(im));
    doc.SetCurrentImage(raw);
  }
  void Take() {
    if (GE_CImage* im = doc.Find(key)) {
      Save(*im);
      doc.Remove(im);
    }
  }
  void Undo() override { created ? Take() : Bring(); }
  void Redo() override { created ? Bring() : Take(); }
};

class HotspotAction : public GE_CUndoAction {
 public:
  explicit HotspotAction(GE_CMultiImageDoc& d) : doc(d) {}
  GE_CMultiImageDoc& doc;
  GE_CMultiImageDoc::Key key{};
  POINT other{0, 0};  // the hot spot the next undo or redo puts back
  void Swap() {
    GE_CImage* im = doc.Find(key);
    if (!im) return;
    doc.SetCurrentImage(im);
    POINT now = im->GetHotSpot();
    im->SetHotSpot(other);
    other = now;
  }
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
};

// ---- the document ----

GE_CMultiImageDoc::GE_CMultiImageDoc(GE_IconKind kind, GE_IEditorSite& site) : kind_(kind), site_(site) {}

GE_CMultiImageDoc::~GE_CMultiImageDoc() { DeleteAllImages(); }

void GE_CMultiImageDoc::DeleteAllImages() {
  images_.clear();
  current_ = nullptr;
  asRead_.clear();
  fileAsRead_.clear();
}

const GE_CMultiImageDoc::AsRead* GE_CMultiImageDoc::Untouched(GE_CImage& image, std::vector<uint8_t>& written) {
  written.clear();
  if (!WriteImage(written, image)) return nullptr;
  for (const auto& [im, read] : asRead_)
    if (im == &image) return read.written == written ? &read : nullptr;
  return nullptr;
}

GE_CMultiImageDoc::Key GE_CMultiImageDoc::KeyOf(const GE_CImage& im) const {
  return Key{im.GetWidth(), im.GetHeight(), im.GetBitDepth(), im.GetDeviceBitsPerPixel()};
}

GE_CImage* GE_CMultiImageDoc::Find(const Key& k) const {
  for (const auto& im : images_)
    if (im->GetWidth() == k.width && im->GetHeight() == k.height && im->GetBitDepth() == k.depth) return im.get();
  return nullptr;
}

GE_CImage* GE_CMultiImageDoc::FindImage(int width, int height, int depth) const {
  return Find(Key{width, height, depth, 0});
}

void GE_CMultiImageDoc::SetCurrentImage(GE_CImage* image) { current_ = image; }

void GE_CMultiImageDoc::Append(std::unique_ptr<GE_CImage> image) { images_.push_back(std::move(image)); }

std::unique_ptr<GE_CImage> GE_CMultiImageDoc::Remove(GE_CImage* image) {
  auto it = std::find_if(images_.begin(), images_.end(), [&](const auto& p) { return p.get() == image; });
  if (it == images_.end()) return nullptr;
  if (current_ == image) {
    // The first image becomes current, or the last when the first is this one.
    current_ = images_.front().get() != image ? images_.front().get()
               : images_.size() > 1          ? images_.back().get()
                                             : nullptr;
  }
  std::unique_ptr<GE_CImage> out = std::move(*it);
  images_.erase(it);
  asRead_.erase(std::remove_if(asRead_.begin(), asRead_.end(), [&](const auto& r) { return r.first == image; }),
                asRead_.end());
  return out;
}

std::unique_ptr<GE_CImage> GE_CMultiImageDoc::CreateImage(int width, int height, int depth) {
  auto im = std::make_unique<GE_CImage>(FALSE);
  if (!im->Create(width, height, depth) || !im->CreateMaskFilled(0xFF) || !im->ToDevice()) return nullptr;
  PatBlt(im->GetImageDC(), 0, 0, width, height, BLACKNESS);  // fully transparent
  return im;
}

HRESULT GE_CMultiImageDoc::InitNewResource() {
  auto im = CreateImage(32, 32, kind_ == GE_IconKind::kIcon ? 4 : 1);
  if (!im) return E_OUTOFMEMORY;
  current_ = im.get();
  Append(std::move(im));
  return (HRESULT)images_.size();
}

GE_CImage* GE_CMultiImageDoc::NewImage(int width, int height, int depth) {
  if (GE_CImage* existing = FindImage(width, height, depth)) {
    SetCurrentImage(existing);
    return existing;
  }
  auto im = CreateImage(width, height, depth);
  if (!im) {
    site_.ShowMessage(1514, "Out of memory creating the image");
    return nullptr;
  }
  GE_CImage* raw = im.get();
  auto action = std::make_unique<ImageListAction>(*this);
  action->created = true;
  action->description = 1535;
  action->key = KeyOf(*raw);
  Append(std::move(im));
  SetCurrentImage(raw);
  undo_.Perform(std::move(action));
  return raw;
}

bool GE_CMultiImageDoc::DeleteCurrentImage() {
  if (!current_) return false;
  auto action = std::make_unique<ImageListAction>(*this);
  action->description = 1536;
  action->key = KeyOf(*current_);
  action->Save(*current_);
  Remove(current_);
  undo_.Perform(std::move(action));
  return true;
}

std::string GE_CMultiImageDoc::GetImageDescription(const GE_CImage* im) const {
  const int w = im->GetWidth(), h = im->GetHeight(), d = im->GetBitDepth();
  if (kind_ == GE_IconKind::kIcon) {
    if (w == 32 && h == 16 && d == 1) return "CGA";
    if (w == 32 && h == 32 && d == 1) return "Monochrome";
    if (w == 32 && h == 32 && d == 4) return "EGA/VGA";
  } else if (w == 32 && h == 32) {
    if (d == 1) return "Monochrome";
    if (d == 4) return "Color";
    if (d == 8) return "256 Color";
  }
  return Format("%d by %d, %d colors", w, h, 1 << d);
}

size_t GE_CMultiImageDoc::ImageResourceSize(const GE_CImage& im) {
  const int b = GE_StoredBits(im.GetBitDepth());
  return 40 + ((size_t)4 << b) + (size_t)im.GetHeight() * GE_DibStride(im.GetWidth(), b) +
         (size_t)im.GetHeight() * GE_DibStride(im.GetWidth(), 1);
}

bool GE_CMultiImageDoc::WriteImage(std::vector<uint8_t>& out, GE_CImage& im) {
  const int w = im.GetWidth(), h = im.GetHeight(), b = GE_StoredBits(im.GetBitDepth());
  const size_t xorBytes = (size_t)h * GE_DibStride(w, b), andBytes = (size_t)h * GE_DibStride(w, 1);
  BOOL ownedPicture = FALSE, ownedMask = FALSE;
  HGLOBAL picture = im.GetDib(&ownedPicture, FALSE);
  HGLOBAL mask = im.GetMaskDib(&ownedMask);
  bool ok = picture && mask;
  if (ok) {
    GE_AppendLe(out, 40, 4);
    GE_AppendLe(out, (uint32_t)w, 4);
    GE_AppendLe(out, (uint32_t)(h * 2), 4);
    GE_AppendLe(out, 1, 2);
    GE_AppendLe(out, (uint32_t)b, 2);
    GE_AppendLe(out, 0, 4);
    GE_AppendLe(out, (uint32_t)(xorBytes + andBytes), 4);
    out.insert(out.end(), 16, 0);  // resolution and colour fields
    // The picture's colour table (3-byte entries widened) and bits, then the mask's bits.
    BYTE* p = (BYTE*)GlobalLock(picture);
    const bool core = GE_IsCoreHeader(p);
    const BYTE* table = p + GE_DibHeaderSize(p);
    const int colors = GE_GetDibColorCount((const void*)p);
    for (int i = 0; i < (1 << b); ++i) {
      uint8_t e[4] = {0, 0, 0, 0};
      if (i < colors) std::memcpy(e, table + (size_t)i * (core ? 3 : 4), core ? 3 : 4);
      e[3] = 0;
      out.insert(out.end(), e, e + 4);
    }
    const BYTE* bits = GE_GetDibBits(p);
    out.insert(out.end(), bits, bits + xorBytes);
    GlobalUnlock(picture);
    BYTE* m = (BYTE*)GlobalLock(mask);
    const BYTE* mbits = GE_GetDibBits(m);
    out.insert(out.end(), mbits, mbits + andBytes);
    GlobalUnlock(mask);
  }
  if (ownedPicture) GE_FreeDib(picture);
  if (ownedMask) GE_FreeDib(mask);
  return ok;
}

std::unique_ptr<GE_CImage> GE_CMultiImageDoc::ReadImageData(const uint8_t* data, size_t size, int w, int h,
                                                            int depth) {
  const int b = GE_StoredBits(depth);
  const size_t table = (size_t)4 << b, xorBytes = (size_t)h * GE_DibStride(w, b),
               andBytes = (size_t)h * GE_DibStride(w, 1);
  if (size < 40 + table + xorBytes + andBytes) return nullptr;
  std::vector<uint8_t> dib(data, data + 40 + table + xorBytes);
  for (int i = 0; i < 4; ++i) {
    dib[8 + i] = (uint8_t)((uint32_t)h >> (8 * i));
    dib[20 + i] = (uint8_t)(xorBytes >> (8 * i));
  }
  dib[16] = dib[17] = dib[18] = dib[19] = 0;  // uncompressed, as the layout has it
  dib[32] = dib[33] = dib[34] = dib[35] = 0;  // the whole table of the depth
  HGLOBAL handle = GE_DibFromBytes(dib.data(), dib.size());
  // The image keeps its colour table, so that an edited image's other pixels keep their colours.
  auto im = std::make_unique<GE_CImage>(TRUE);
  if (!handle || !im->SetDib(handle, FALSE, depth)) {
    GE_FreeDib(handle);
    return nullptr;
  }
  if (!im->CreateMask(data + 40 + table + xorBytes)) return nullptr;
  return im;
}

HRESULT GE_CMultiImageDoc::LoadResourceData(const uint8_t* data, size_t size) {
  const Texts& t = kind_ == GE_IconKind::kIcon ? kIconTexts : kCursorTexts;
  pf::ByteReader r(data, size);
  const int type = kind_ == GE_IconKind::kIcon ? 1 : 2;
  if (!r.HasAt(0, 6) || r.U16At(0) != 0 || r.U16At(2) != type || r.U16At(4) > 16) {
    site_.ShowMessage(t.dirId, t.dir);
    return kLoadFailed;
  }
  const int count = r.U16At(4);
  DeleteAllImages();
  undo_.Clear();  // the steps of the images replaced
  try {
    for (int i = 0; i < count; ++i) {
      const size_t at = 6 + 16 * (size_t)i;
      if (!r.HasAt(at, 16)) {
        site_.ShowMessage(t.dirId, t.dir);
        return kLoadFailed;
      }
      const int ew = r.U8At(at), eh = r.U8At(at + 1), colors = r.U8At(at + 2);
      const int word1 = r.U16At(at + 4), word2 = r.U16At(at + 6);
      const uint32_t offset = r.U32At(at + 12);
      if (ew > 64 || eh > 64) {
        site_.ShowMessage(t.sizeId, t.size);
        return kLoadFailed;
      }
      int depth;
      if (kind_ == GE_IconKind::kIcon && colors > 16) {
        site_.ShowMessage(t.colorId, t.color);
        return kLoadFailed;
      }
      if (colors == 0 || (kind_ == GE_IconKind::kIcon && colors == word2)) depth = 0;
      else if (colors == 2) depth = 1;
      else if (colors == 8) depth = 3;
      else if (colors == 16) depth = 4;
      else {
        site_.ShowMessage(t.colorId, t.color);
        return kLoadFailed;
      }
      // The image's own header decides its size and checks the depth.
      if (!r.HasAt(offset, 40)) {
        site_.ShowMessage(t.dirId, t.dir);
        return kLoadFailed;
      }
      const int w = (int32_t)r.U32At(offset + 4), fullHeight = (int32_t)r.U32At(offset + 8), b = r.U16At(offset + 14);
      const int h = fullHeight / 2;
      auto valid = [](int v) { return v == 16 || v == 32 || v == 64; };
      // An entry's depth whose bits differ from the header's would read the bits shifted.
      if (!valid(w) || !valid(h) || (b != 1 && b != 4 && b != 8) || (depth && GE_StoredBits(depth) != b)) {
        site_.ShowMessage(1511, Format("The icon contains an image with invalid bitmap header information:\n"
                                       "Width: %d; Height %d; Color count: %d",
                                       w, fullHeight, b < 31 ? 1 << b : 0));
        throw AbortRead{};
      }
      if (depth == 0) depth = b;
      if (FindImage(w, h, depth)) site_.ShowMessage(1512, "The icon contains two images for the same device");
      auto im = ReadImageData(data + offset, size - offset, w, h, depth);
      if (!im || !im->ToDevice()) {
        site_.ShowMessage(t.dirId, t.dir);
        throw AbortRead{};
      }
      if (kind_ == GE_IconKind::kCursor) im->SetHotSpot(POINT{word1, word2});
      // The image as the file holds it, when its entry gives it room for what was read.
      const uint32_t entrySize = r.U32At(at + 8);
      if (entrySize >= ImageResourceSize(*im) && r.HasAt(offset, entrySize)) {
        AsRead read;
        read.entry.assign(data + at, data + at + 16);
        read.bytes.assign(data + offset, data + offset + entrySize);
        read.hotspot = im->GetHotSpot();
        if (WriteImage(read.written, *im)) asRead_.emplace_back(im.get(), std::move(read));
      }
      current_ = im.get();
      Append(std::move(im));
    }
  } catch (const AbortRead&) {
    DeleteAllImages();
    return kLoadFailed;
  }
  fileAsRead_.assign(data, data + size);
  return 0;
}

HRESULT GE_CMultiImageDoc::SaveResourceData(std::vector<uint8_t>& out) {
  out.clear();
  const size_t n = images_.size();
  // Each image's bytes; one that was not edited keeps the bytes and entry it was read with.
  std::vector<std::vector<uint8_t>> written(n);
  std::vector<const AsRead*> kept(n, nullptr);
  bool asRead = !fileAsRead_.empty() && n == asRead_.size();
  for (size_t i = 0; i < n; ++i) {
    GE_CImage& im = *images_[i];
    kept[i] = Untouched(im, written[i]);
    if (written[i].empty()) {
      site_.ShowMessage(1510, "Out of memory while converting bitmap to a DIB");
      return E_FAIL;
    }
    const POINT hot = im.GetHotSpot();
    asRead = asRead && kept[i] && asRead_[i].first == &im && hot.x == kept[i]->hotspot.x && hot.y == kept[i]->hotspot.y;
  }
  if (asRead) {  // nothing changed: the file as it was read
    out = fileAsRead_;
    return 0;
  }
  GE_AppendLe(out, 0, 2);
  GE_AppendLe(out, kind_ == GE_IconKind::kIcon ? 1 : 2, 2);
  GE_AppendLe(out, (uint32_t)n, 2);
  size_t offset = 6 + 16 * n;
  for (size_t i = 0; i < n; ++i) {
    const GE_CImage& im = *images_[i];
    const size_t bytes = kept[i] ? kept[i]->bytes.size() : written[i].size();
    if (kept[i]) {
      out.insert(out.end(), kept[i]->entry.begin(), kept[i]->entry.begin() + (kind_ == GE_IconKind::kIcon ? 8 : 4));
    } else {
      out.push_back((uint8_t)im.GetWidth());
      out.push_back((uint8_t)im.GetHeight());
      out.push_back((uint8_t)(1 << im.GetBitDepth()));
      out.push_back(0);
      if (kind_ == GE_IconKind::kIcon) {
        GE_AppendLe(out, 1, 2);
        GE_AppendLe(out, (uint32_t)im.GetBitDepth(), 2);
      }
    }
    if (kind_ == GE_IconKind::kCursor) {
      GE_AppendLe(out, (uint32_t)im.GetHotSpot().x, 2);
      GE_AppendLe(out, (uint32_t)im.GetHotSpot().y, 2);
    }
    GE_AppendLe(out, (uint32_t)bytes, 4);
    GE_AppendLe(out, (uint32_t)offset, 4);
    offset += bytes;
  }
  for (size_t i = 0; i < n; ++i) {
    const std::vector<uint8_t>& b = kept[i] ? kept[i]->bytes : written[i];
    out.insert(out.end(), b.begin(), b.end());
  }
  return 0;
}

// ---- undo ----

void GE_CMultiImageDoc::RecordPixelChange(UINT descriptionId) {
  if (!current_) return;
  auto a = std::make_unique<PixelAction>(*this);
  a->description = descriptionId;
  a->key = KeyOf(*current_);
  a->before.Save(*current_);
  undo_.Perform(std::move(a));
}

void GE_CMultiImageDoc::RevokeLastAction() { undo_.Revoke(); }

void GE_CMultiImageDoc::SetHotspot(POINT p) {
  if (!current_) return;
  auto a = std::make_unique<HotspotAction>(*this);
  a->description = 1912;
  a->key = KeyOf(*current_);
  a->other = current_->GetHotSpot();
  current_->SetHotSpot(p);
  undo_.Perform(std::move(a));
}

bool GE_CMultiImageDoc::Undo() { return undo_.Undo(); }
bool GE_CMultiImageDoc::Redo() { return undo_.Redo(); }
