// Icons and cursors: a list of images (each with a mask, no palette; a cursor's with a hot spot),
// one of them current, read from and written to the directory layout of the .ICO and .CUR files
// (the form the shell hands the resource over in), with undo of pixel changes, of adding and
// deleting images and of moving the hot spot.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "easel/image.h"
#include "easel/site.h"
#include "easel/tools.h"
#include "easel/undo.h"

enum class GE_IconKind { kIcon = 1, kCursor = 2 };

class GE_CMultiImageDoc {
 public:
  GE_CMultiImageDoc(GE_IconKind kind, GE_IEditorSite& site);
  ~GE_CMultiImageDoc();

  // A new resource: one fully transparent 32 x 32 image (16 colours for icons, 2 for cursors).
  HRESULT InitNewResource();
  // The directory and its images; 0, or 0x80070000 after a message (images read before a
  // directory error stay; an invalid image header drops them all).
  HRESULT LoadResourceData(const uint8_t* data, size_t size);
  HRESULT SaveResourceData(std::vector<uint8_t>& out);

  size_t GetImageCount() const { return images_.size(); }
  GE_CImage* GetImage(size_t i) const { return i < images_.size() ? images_[i].get() : nullptr; }
  GE_CImage* GetCurrentImage() const { return current_; }
  GE_CImage* FindImage(int width, int height, int depth) const;
  void SetCurrentImage(GE_CImage* image);
  // An image of that size and depth: made current when there is one, else created with an undo step.
  GE_CImage* NewImage(int width, int height, int depth);
  bool DeleteCurrentImage();
  std::string GetImageDescription(const GE_CImage* image) const;
  static size_t ImageResourceSize(const GE_CImage& image);

  // Undo: a pixel change of the current image is recorded before it happens; a stroke cancelled
  // by the other button is revoked.
  void RecordPixelChange(UINT descriptionId);
  void RevokeLastAction();
  void SetHotspot(POINT p);
  bool Undo();
  bool Redo();
  size_t UndoCount() const { return undo_.Count(); }
  bool CanRedo() const { return undo_.CanRedo(); }
  GE_CUndoList& GetUndoList() { return undo_; }
  std::string UndoDescription() const { return GE_UndoDescriptionText(undo_.LastDescription()); }

 private:
  struct Key {
    int width, height, depth, deviceBits;
  };
  friend class PixelAction;
  friend class ImageListAction;
  friend class HotspotAction;
  Key KeyOf(const GE_CImage& image) const;
  GE_CImage* Find(const Key& k) const;
  std::unique_ptr<GE_CImage> CreateImage(int width, int height, int depth);
  // One image in the layout of the file (header, colour table, XOR and AND bits).
  bool WriteImage(std::vector<uint8_t>& out, GE_CImage& image);
  std::unique_ptr<GE_CImage> ReadImageData(const uint8_t* data, size_t size, int width, int height, int depth);
  void Append(std::unique_ptr<GE_CImage> image);
  std::unique_ptr<GE_CImage> Remove(GE_CImage* image);
  void DeleteAllImages();

  // What an image was when it was read: its directory entry, its bytes as the file held them and
  // the bytes this document would write for it then. An image whose bytes would still be written
  // the same was not edited and is written back as it was read.
  struct AsRead {
    std::vector<uint8_t> entry, bytes, written;
    POINT hotspot{0, 0};
  };
  const AsRead* Untouched(GE_CImage& image, std::vector<uint8_t>& written);

  GE_IconKind kind_;
  GE_IEditorSite& site_;
  std::vector<std::unique_ptr<GE_CImage>> images_;
  GE_CImage* current_ = nullptr;
  GE_CUndoList undo_;
  std::vector<std::pair<const GE_CImage*, AsRead>> asRead_;  // in the order read
  std::vector<uint8_t> fileAsRead_;                          // the whole directory and its images
};
