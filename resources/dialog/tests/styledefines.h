// The style names the dialog statements write, as #define lines for the compilers the tests
// compare with (they know no names without a header).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "paneler/styles.h"

inline std::string StyleDefines() {
  using namespace paneler;
  std::map<std::string, uint32_t> names;
  for (const StyleTableEntry* table :
       {kCommonStyles, kExStyles, kDialogStyles, kPictureStyles, kStaticStyles, kEditStyles, kGroupBoxStyles,
        kPushButtonStyles, kCheckBoxStyles, kRadioButtonStyles, kListBoxStyles, kComboBoxStyles, kVScrollStyles,
        kHScrollStyles}) {
    for (const StyleTableEntry* e = table; e->kind; ++e)
      if (e->name && e->name[0] >= 'A' && e->name[0] <= 'Z') names.emplace(e->name, e->bits);
  }
  std::string out;
  for (const auto& [name, bits] : names) out += "#define " + name + " " + std::to_string(bits) + "\n";
  return out;
}
