// The menu tests' resources: menu templates and accelerator tables built byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resbuild.h"

namespace menufix {

using Bytes = std::vector<uint8_t>;

inline void Str(Bytes& b, const std::u16string& s) {
  for (char16_t c : s) resbuild::Put16(b, c);
  resbuild::Put16(b, 0);
}
// Normal form: flags, id unless a popup, text.
inline void Item(Bytes& b, uint16_t flags, uint16_t id, const std::u16string& text) {
  resbuild::Put16(b, flags);
  if (!(flags & 0x10)) resbuild::Put16(b, id);
  Str(b, text);
}
// Extended form: type, state, id, flags, text, padding (and the help id of a submenu).
inline void ItemEx(Bytes& b, uint32_t type, uint32_t state, uint32_t id, uint16_t flags, const std::u16string& text) {
  resbuild::Put32(b, type);
  resbuild::Put32(b, state);
  resbuild::Put32(b, id);
  resbuild::Put16(b, flags);
  Str(b, text);
  while (b.size() % 4) b.push_back(0);
  if (flags & 0x01) resbuild::Put32(b, 0);
}

inline Bytes MainMenu() {
  Bytes b;
  resbuild::Put16(b, 0);
  resbuild::Put16(b, 0);
  Item(b, 0x10, 0, u"&File");
  Item(b, 0, 101, u"&Open...\tCtrl+O");
  Item(b, 0, 0, u"");
  Item(b, 0x80, 102, u"E&xit");
  Item(b, 0x10, 0, u"&Edit");
  Item(b, 0x01, 201, u"&Undo\tCtrl+U");
  Item(b, 0x08, 202, u"&Copy");
  Item(b, 0x10 | 0x80, 0, u"&More \u00e9");
  Item(b, 0x80, 301, u"Deep");
  Item(b, 0x4000 | 0x80, 900, u"&Help");
  return b;
}

inline Bytes ExtendedMenu() {
  Bytes b;
  resbuild::Put16(b, 1);
  resbuild::Put16(b, 4);
  resbuild::Put32(b, 0);  // help id
  ItemEx(b, 0, 0, 0, 0x01, u"&View");
  ItemEx(b, 0x200, 0x08, 401, 0, u"Bar");
  ItemEx(b, 0x800, 0, 0, 0, u"");
  ItemEx(b, 0, 0x03, 402, 0x80, u"Grey");
  ItemEx(b, 0x4000, 0, 403, 0x80, u"Top");
  return b;
}

// The tables of the accelerator resource: flags, key, command (0x80 marks the last entry).
struct Accel {
  uint16_t flags, key, cmd;
};
inline std::vector<Accel> MainAccels() {
  return {{0x01 | 0x08, 'O', 101},        // Ctrl+O: on the menu
          {0x01 | 0x08, 'U', 201},        // Ctrl+U: a grayed item
          {0x00, 'q', 500},               // the character q: not on any menu
          {0x01 | 0x10, 0x73, 0xF060},    // Alt+F4: the system menu's close
          {0x01, 0x79, 800},              // F10: a key whose release alone opens the menu bar
          {0x01 | 0x04 | 0x80, 0x71, 600},  // Shift+F2, the last entry
          {0x01, 0x72, 700}};             // after the last entry: not part of the table
}
inline Bytes AccelBytes(const std::vector<Accel>& list) {
  Bytes b;
  for (const Accel& a : list) {
    resbuild::Put16(b, a.flags);
    resbuild::Put16(b, a.key);
    resbuild::Put16(b, a.cmd);
    resbuild::Put16(b, 0);
  }
  return b;
}

inline resbuild::Image Fixture() {
  using resbuild::Id;
  resbuild::Image img;
  img.Add(Id::Ord(4), Id::Str(u"MAINMENU"), 0x409, 0x1030, MainMenu());
  img.Add(Id::Ord(4), Id::Ord(2), 0x409, 0x1030, ExtendedMenu());
  Bytes cut = MainMenu();
  cut.resize(cut.size() - 6);  // the last item's text runs past the end
  img.Add(Id::Ord(4), Id::Ord(3), 0x409, 0x1030, cut);
  Bytes cutEx = ExtendedMenu();
  cutEx.resize(cutEx.size() - 10);
  img.Add(Id::Ord(4), Id::Ord(4), 0x409, 0x1030, cutEx);
  Bytes open = MainMenu();
  open.resize(open.size() - 2);  // an item without a terminator
  img.Add(Id::Ord(4), Id::Ord(5), 0x409, 0x1030, open);
  img.Add(Id::Ord(9), Id::Str(u"MAINMENU"), 0x409, 0x1030, AccelBytes(MainAccels()));
  return img;
}

}  // namespace menufix
