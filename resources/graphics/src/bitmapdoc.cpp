// The bitmap document: DIB forms, compression, colour depth and undo.
#include "easel/bitmapdoc.h"

// ---- undo steps ----

// The whole image before and after a depth change, as uncompressed resource data.
class CChangeBitDepthAction : public GE_CUndoAction {
 public:
  explicit CChangeBitDepthAction(CBitmapEditorDoc& d) : doc(d) { description = 1108; }
  CBitmapEditorDoc& doc;
  std::vector<uint8_t> undoStream, redoStream;
  // The streams are uncompressed, so reading one would turn "Save Compressed" off: the user's
  // choice stays wherever the depth put back allows it.
  void Put(const std::vector<uint8_t>& stream) {
    const bool compressed = doc.saveCompressed_;
    // ReadDib takes a picture of 1 to 8 bits to edit form; a TrueColor one stays as it was read.
    if (doc.ReadDib(stream, false) != 0) return;
    doc.saveCompressed_ = compressed && doc.CanSaveCompressed();
  }
  void Undo() override {
    if (redoStream.empty()) doc.WriteDib(redoStream, false, true);
    Put(undoStream);
  }
  void Redo() override { Put(redoStream); }
};

class CBitmapPixelAction : public GE_CUndoAction {
 public:
  explicit CBitmapPixelAction(CBitmapEditorDoc& d) : doc(d) {}
  CBitmapEditorDoc& doc;
  GR_BitmapSnapshot before, after;
  void Undo() override {
    if (after.IsEmpty()) after.Save(doc.image_->GetImageBitmap());
    doc.image_->ChangeDeviceBitmaps([&](HBITMAP& p, HBITMAP&) { before.Restore(p); });
  }
  void Redo() override {
    doc.image_->ChangeDeviceBitmaps([&](HBITMAP& p, HBITMAP&) { after.Restore(p); });
  }
};

// ---- the document ----

CBitmapEditorDoc::CBitmapEditorDoc(GE_IEditorSite& site) : site_(site) {}

HRESULT CBitmapEditorDoc::InitNewResource(int width, int height, int depth, bool toolbar, int buttons) {
  if (toolbar) {
    width = buttons * 16;
    height = 15;
    depth = 4;
    pixelGrid_ = buttonGrid_ = true;
  }
  auto im = std::make_unique<GE_CImage>(TRUE);
  if (!im->Create(width, height, depth) || !im->ToDevice()) return E_OUTOFMEMORY;
  image_ = std::move(im);
  return 0;
}

HRESULT CBitmapEditorDoc::ReadDib(const std::vector<uint8_t>& data, bool withHeader) {
  GE_CMemFile file(data);
  HGLOBAL dib = GE_ReadDib(file, 0, withHeader);
  if (!dib) {
    site_.ShowMessage(1113, "Could not load the DIB: Invalid bitmap data");
    return E_FAIL;
  }
  auto im = std::make_unique<GE_CImage>(TRUE);
  const bool compressed = GE_IsDibCompressed(dib);
  if (!im->SetDib(dib, FALSE, 0)) {
    GE_FreeDib(dib);
    return E_FAIL;
  }
  saveCompressed_ = compressed;
  // 24-bit images stay in storage form: they are shown, not edited.
  if (im->GetBitDepth() <= 8 && !im->ToDevice()) return E_FAIL;
  image_ = std::move(im);
  return 0;
}

HRESULT CBitmapEditorDoc::WriteDib(std::vector<uint8_t>& out, bool withHeader, bool uncompressed) {
  if (!image_) return E_FAIL;
  const bool compress = saveCompressed_ && !uncompressed && CanSaveCompressed();
  BOOL owned = FALSE;
  HGLOBAL dib = image_->GetDib(&owned, compress);
  if (!dib && compress &&
      site_.AskYesNo(1112, "The installed Windows video driver does not support compression.\n"
                           "Would you like to retry saving with compression turned off?"))
    dib = image_->GetDib(&owned, FALSE);
  if (!dib) {
    site_.ShowMessage(1510, "Out of memory while converting bitmap to a DIB");
    return E_FAIL;
  }
  GE_CMemFile file;
  GE_WriteDib(file, dib, withHeader);
  if (owned) GE_FreeDib(dib);
  out = file.bytes();
  return 0;
}

HRESULT CBitmapEditorDoc::Load(const std::vector<uint8_t>& data, bool withHeader) {
  const HRESULT hr = ReadDib(data, withHeader);
  if (hr != 0) return hr;
  undo_.Clear();
  dibAsRead_.assign(data.begin() + (withHeader ? 14 : 0), data.end());
  fileHeaderAsRead_.assign(data.begin(), data.begin() + (withHeader ? 14 : 0));
  writtenAsRead_ = Written();
  return 0;
}

std::vector<uint8_t> CBitmapEditorDoc::Written() {
  std::vector<uint8_t> out;
  if (!image_) return out;
  BOOL owned = FALSE;
  HGLOBAL dib = image_->GetDib(&owned, saveCompressed_ && CanSaveCompressed());
  if (!dib) return out;
  GE_CMemFile file;
  GE_WriteDib(file, dib, FALSE);
  if (owned) GE_FreeDib(dib);
  return file.bytes();
}

HRESULT CBitmapEditorDoc::Save(std::vector<uint8_t>& out, bool withHeader, bool uncompressed) {
  if (writtenAsRead_.empty() || Written() != writtenAsRead_) return WriteDib(out, withHeader, uncompressed);
  out.clear();
  if (withHeader && !fileHeaderAsRead_.empty()) {
    out = fileHeaderAsRead_;
  } else if (withHeader) {
    const size_t bitsAt = 14 + GE_DibHeaderSize(dibAsRead_.data()) + GE_GetDibPaletteSize(dibAsRead_.data());
    out = {'B', 'M'};
    GE_AppendLe(out, (uint32_t)(dibAsRead_.size() + 14), 4);
    GE_AppendLe(out, 0, 4);
    GE_AppendLe(out, (uint32_t)bitsAt, 4);
  }
  out.insert(out.end(), dibAsRead_.begin(), dibAsRead_.end());
  return 0;
}

BOOL CBitmapEditorDoc::CanEdit() {
  if (image_ && image_->GetBitDepth() == 24) {
    site_.ShowMessage(1114, "This is a TrueColor (24-bit) bitmap.  You cannot edit it, but only preview.");
    return FALSE;
  }
  return TRUE;
}

void CBitmapEditorDoc::ChangeBitDepth(int bits) {
  if (!image_ || image_->GetBitDepth() == bits) return;
  auto action = std::make_unique<CChangeBitDepthAction>(*this);
  if (WriteDib(action->undoStream, false, true) != 0) return;
  // A TrueColor picture is kept as it was read: it goes to edit form first, so that the new
  // depth is the picture's own and not a number beside the unchanged bits.
  if (!image_->IsDeviceForm() && !image_->ToDevice()) return;
  image_->SetBitDepth(bits);
  if (!CanSaveCompressed()) saveCompressed_ = false;
  undo_.Perform(std::move(action));
}

void CBitmapEditorDoc::RecordPixelChange(UINT descriptionId) {
  if (!image_ || !image_->IsDeviceForm()) return;
  auto a = std::make_unique<CBitmapPixelAction>(*this);
  a->description = descriptionId;
  a->before.Save(image_->GetImageBitmap());
  undo_.Perform(std::move(a));
}

bool CBitmapEditorDoc::Resize(int width, int height, COLORREF background) {
  if (!image_ || !image_->IsDeviceForm() || width < 8 || height < 8 || width > 4096 || height > 4096) return false;
  if (width == image_->GetWidth() && height == image_->GetHeight()) return true;
  RecordPixelChange(1526);
  if (!image_->ResizeCanvas(width, height, background)) {
    undo_.Revoke();
    return false;
  }
  return true;
}
