// Fuzz target: the graphics documents' readers over any bytes. The first byte chooses the reader
// (0: a DIB as resource data, 1: a .BMP file, 2: an icon, 3: a cursor, 4: a raster font); whatever
// loads is written back and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "easel/bitmapdoc.h"
#include "easel/fontfile.h"
#include "easel/multiimage.h"

namespace {

struct QuietSite : GE_IEditorSite {
  void ShowMessage(UINT, const std::string&) override {}
  bool AskYesNo(UINT, const std::string&) override { return true; }
};

}  // namespace

int PfFuzzEaselReaders(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QuietSite site;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  std::vector<uint8_t> out;
  switch (data[0] % 5) {
    case 0:
    case 1: {
      CBitmapEditorDoc doc(site);
      if ((data[0] % 5 == 0 ? doc.LoadResourceData(bytes) : doc.LoadFileData(bytes)) != 0) return 0;
      doc.SetSaveCompressed(true);
      if (doc.SaveResourceData(out) == 0) {
        CBitmapEditorDoc again(site);
        again.LoadResourceData(out);
      }
      break;
    }
    case 2:
    case 3: {
      GE_CMultiImageDoc doc(data[0] % 5 == 2 ? GE_IconKind::kIcon : GE_IconKind::kCursor, site);
      if (doc.LoadResourceData(bytes.data(), bytes.size()) != 0) return 0;
      if (doc.SaveResourceData(out) == 0) {
        GE_CMultiImageDoc again(data[0] % 5 == 2 ? GE_IconKind::kIcon : GE_IconKind::kCursor, site);
        again.LoadResourceData(out.data(), out.size());
      }
      break;
    }
    default: {
      GE_Font font;
      if (!GE_ReadFont(bytes.data(), bytes.size(), font, nullptr)) return 0;
      std::string error;
      if (GE_WriteFont(font, out, &error)) {
        GE_Font again;
        GE_ReadFont(out.data(), out.size(), again, nullptr);
      }
      break;
    }
  }
  return 0;
}
