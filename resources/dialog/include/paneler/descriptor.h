// The constants of the dialog editor's descriptor: its class identifier, resources, tool bar and
// palette commands (the shell's framework and the test host read the same ones).
#pragma once

#include <cstdint>

namespace paneler {

// {FCBB4C60-D398-101A-AFE9-04021C009402}, in its binary order.
inline constexpr uint8_t kEditorClsid[16] = {0x60, 0x4C, 0xBB, 0xFC, 0x98, 0xD3, 0x1A, 0x10,
                                             0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x94, 0x02};
inline constexpr uint32_t kDocumentTemplate = 323, kMenu = 302, kToolBarBitmap = 305, kPaletteBitmap = 306;
inline constexpr uint32_t kPaletteColumns = 2;

// 0 is a separator.
inline constexpr uint32_t kToolBarCommands[26] = {57643, 57644, 0,     57635, 57634, 57637, 0,     32788, 0,
                                                  32777, 32778, 32779, 32780, 0,     32783, 32784, 0,     32781,
                                                  32782, 0,     32785, 32786, 32787, 0,     32775, 32776};

inline constexpr uint32_t kPaletteCommands[21] = {13001, 13002, 13003, 13004, 13005, 13006, 13007,
                                                  13008, 13009, 13010, 13011, 13012, 13013, 13014,
                                                  13015, 13016, 13017, 13018, 13019, 13020, 13021};

}  // namespace paneler
