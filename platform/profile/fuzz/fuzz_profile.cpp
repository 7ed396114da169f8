// Fuzz targets: the profile (INI) reader and the registry's hive file reader over any bytes.
// A hive that is read must write back to a text that reads again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ini_document.h"
#include "reg_tree.h"

int PfFuzzIni(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  pf::profile::IniDocument doc(text);
  for (const std::string& name : doc.SectionNames()) {
    doc.FindSection(name);
    doc.FindEntry(name, "key");
  }
  doc.SetValue("Fuzz", "key", "value");
  if (!doc.FindEntry("fuzz", "KEY")) std::abort();  // a value just set must be found
  doc.DeleteKey("Fuzz", "key");
  pf::profile::IniDocument again(doc.Text());
  again.SectionNames();
  return 0;
}

int PfFuzzHive(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  pf::profile::HiveWriteId(text.substr(0, 64));
  pf::profile::RegKey root;
  std::string id;
  if (!pf::profile::ParseHive(text, root, id)) return 0;
  const std::string written = pf::profile::SerializeHive(root, id);
  pf::profile::RegKey back;
  std::string backId;
  if (!pf::profile::ParseHive(written, back, backId) || pf::profile::SerializeHive(back, backId) != written)
    std::abort();  // what the registry writes it must read back unchanged
  return 0;
}
