// Fuzz target: the dialog document's readers over any bytes. The first byte chooses the file's
// platform (0: 16-bit, 1: 32-bit, 2: extended) and what the rest is (bit 2: the editor's native
// stream, bit 3: a clipboard stream, else the resource's bytes); whatever loads is written back
// in every form.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "paneler/document.h"

namespace {

struct QuietSite : paneler::RE_IResourceItemSite {
  int platform = 1;
  bool Is32Bit() override { return platform != 0; }
  bool IsExtendedFormat() override { return platform == 2; }
  void RequireExtendedFormat() override { platform = 2; }
  std::string GetMemoryFlagsText() override { return {}; }
  std::string GetResourceName() override { return "1"; }
  void ShowMessage(unsigned, const std::string&) override {}
  int GetProfileValue(const char*, const char*, int d) override { return d; }
  void WriteProfileValue(const char*, const char*, int) override {}
};

}  // namespace

int PfFuzzPanelerDialog(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QuietSite site;
  site.platform = data[0] & 3;
  if (site.platform == 3) site.platform = 1;
  std::vector<uint8_t> bytes(data + 1, data + size);
  paneler::CDialogDoc doc(&site);
  if (data[0] & 4) {
    doc.LoadState(bytes);
  } else if (data[0] & 8) {
    doc.InitNewResource();
    doc.PasteControls(bytes);
  } else if (doc.LoadFromFile(bytes, {}) != 0) {
    return 0;
  }
  std::vector<uint8_t> out;
  std::string text;
  doc.SaveToFile(out);
  doc.WriteScript(text);
  doc.SaveState(out);
  paneler::CDialogDoc again(&site);
  again.LoadState(out);
  return 0;
}
