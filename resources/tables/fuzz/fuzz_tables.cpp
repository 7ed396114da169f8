// Fuzz target: the table editors' readers over any bytes. The first byte chooses the editor (its
// low three bits: strings, accelerators, menu, version information, hex), the file's platform
// (bit 3: 16-bit) and what the rest is (bit 4: the editor's own stream, else the resource's
// bytes); whatever loads is written back in every form and read again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tables/accel.h"
#include "tables/hex.h"
#include "tables/menu.h"
#include "tables/strings.h"
#include "tables/version.h"

namespace {

struct QuietSite : tables::RE_IResourceItemSite {
  bool is32 = true, extended = false;
  bool Is32Bit() override { return is32; }
  bool IsExtendedFormat() override { return extended; }
  void RequireExtendedFormat() override { extended = true; }
  std::string GetMemoryFlagsText() override { return {}; }
  std::string GetResourceName() override { return "1"; }
  void ShowMessage(unsigned, const std::string&) override {}
  int GetProfileValue(const char*, const char*, int d) override { return d; }
  void WriteProfileValue(const char*, const char*, int) override {}
};

std::unique_ptr<tables::RE_IEditorDocument> Make(int editor, QuietSite* site) {
  switch (editor) {
    case 0: return std::make_unique<tables::CStringDoc>(site);
    case 1: return std::make_unique<tables::CAccelDoc>(site);
    case 2: return std::make_unique<tables::CMenuEditorDoc>(site);
    case 3: return std::make_unique<tables::CVersionDoc>(site);
    default: return std::make_unique<tables::CHexEditorDoc>(site);
  }
}

}  // namespace

int PfFuzzTablesReaders(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QuietSite site;
  site.is32 = !(data[0] & 8);
  int editor = data[0] & 7;
  std::vector<uint8_t> bytes(data + 1, data + size);
  std::unique_ptr<tables::RE_IEditorDocument> doc = Make(editor, &site);
  int rc = data[0] & 16 ? doc->LoadState(bytes) : doc->LoadFromFile(bytes, {});
  if (rc != 0) return 0;
  std::vector<uint8_t> out, state;
  std::string text;
  doc->SaveToFile(out);
  doc->WriteScript(text);
  doc->Dump();
  doc->SaveState(state);
  Make(editor, &site)->LoadState(state);
  Make(editor, &site)->LoadFromFile(out, {});
  return 0;
}
