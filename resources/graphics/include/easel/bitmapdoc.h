// The bitmap editor's document: one image of 1, 4 or 8 bits with its palette (24-bit images for
// a preview only), read from and written to the DIB forms (with the file header for .BMP files
// and the editor's own data, without it as resource data; run-length compressed when "Save
// Compressed" is set), the change of colour depth with undo, and pixel undo.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "easel/image.h"
#include "easel/site.h"
#include "easel/tools.h"
#include "easel/undo.h"

class CBitmapEditorDoc {
 public:
  explicit CBitmapEditorDoc(GE_IEditorSite& site);

  // A new bitmap as the wizard gives it: 1, 4 or 8 bits; a tool-bar bitmap of `buttons` across
  // is buttons x 16 by 15 with 16 colours and both grids on.
  HRESULT InitNewResource(int width, int height, int depth, bool toolbar = false, int buttons = 8);
  // Loading new data forgets the undo steps of the image it replaces.
  HRESULT LoadResourceData(const std::vector<uint8_t>& data) { return Load(data, false); }
  HRESULT LoadFileData(const std::vector<uint8_t>& data) { return Load(data, true); }
  // A bitmap that was not edited since it was read is written back with the bytes it was read
  // with (a file header made for it when it was read without one).
  HRESULT SaveResourceData(std::vector<uint8_t>& out) { return Save(out, false, false); }
  HRESULT SaveFileData(std::vector<uint8_t>& out) { return Save(out, true, false); }
  HRESULT SaveEditorData(std::vector<uint8_t>& out) { return Save(out, true, true); }
  // FALSE with message 1114 for a 24-bit image.
  BOOL CanEdit();

  bool GetSaveCompressed() const { return saveCompressed_; }
  // "Save Compressed" is offered for 4 and 8 bits only; other depths clear it.
  bool CanSaveCompressed() const { return image_ && (image_->GetBitDepth() == 4 || image_->GetBitDepth() == 8); }
  void SetSaveCompressed(bool on) { saveCompressed_ = on; }
  bool PixelGrid() const { return pixelGrid_; }
  bool ButtonGrid() const { return buttonGrid_; }

  GE_CImage* GetImage() const { return image_.get(); }
  void ChangeBitDepth(int bits);
  // The canvas made width x height (8-4096 each), new pixels in the background colour, with an
  // undo step "Resize" that gives the old size back.
  bool Resize(int width, int height, COLORREF background);
  // Pixel undo of the image: recorded before a change, revoked when a stroke is cancelled.
  void RecordPixelChange(UINT descriptionId);
  void RevokeLastAction() { undo_.Revoke(); }
  bool Undo() { return undo_.Undo(); }
  bool Redo() { return undo_.Redo(); }
  bool CanUndo() const { return undo_.Count() > 0; }
  bool CanRedo() const { return undo_.CanRedo(); }
  GE_CUndoList& GetUndoList() { return undo_; }
  std::string UndoDescription() const { return GE_UndoDescriptionText(undo_.LastDescription()); }

  HRESULT ReadDib(const std::vector<uint8_t>& data, bool withHeader);
  HRESULT WriteDib(std::vector<uint8_t>& out, bool withHeader, bool uncompressed);

 private:
  HRESULT Load(const std::vector<uint8_t>& data, bool withHeader);
  HRESULT Save(std::vector<uint8_t>& out, bool withHeader, bool uncompressed);
  // The image's resource data as a save would write it now, without asking anything; empty when
  // it cannot be made.
  std::vector<uint8_t> Written();
  friend class CChangeBitDepthAction;
  friend class CBitmapPixelAction;
  GE_IEditorSite& site_;
  std::unique_ptr<GE_CImage> image_;
  bool saveCompressed_ = false;
  bool pixelGrid_ = false, buttonGrid_ = false;
  GE_CUndoList undo_;
  // The bytes read (the DIB, and the file header when there was one) and what Written() gave then.
  std::vector<uint8_t> dibAsRead_, fileHeaderAsRead_, writtenAsRead_;
};
