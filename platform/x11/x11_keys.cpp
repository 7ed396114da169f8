// X key symbols to the layer's virtual keys, on the US layout: a key is named by the symbol of its
// unshifted position, so Shift+2 is the key VK '2' with the shift key down, and the layer's own
// translation makes the character ('@') from the key and the modifier state.
#include "x11_display.h"

#include <windows.h>

namespace pf::x11 {

namespace {

struct KeyPair {
  uint32_t sym;
  uint8_t vk;
};

constexpr KeyPair kX11Keys[] = {
    {0xff08, VK_BACK},     {0xff09, VK_TAB},       {0xfe20, VK_TAB},  // ISO_Left_Tab
    {0xff0d, VK_RETURN},   {0xff13, VK_PAUSE},     {0xff14, VK_SCROLL},   {0xff1b, VK_ESCAPE},
    {0xff50, VK_HOME},     {0xff51, VK_LEFT},      {0xff52, VK_UP},       {0xff53, VK_RIGHT},
    {0xff54, VK_DOWN},     {0xff55, VK_PRIOR},     {0xff56, VK_NEXT},     {0xff57, VK_END},
    {0xff61, VK_SNAPSHOT}, {0xff63, VK_INSERT},    {0xff67, VK_APPS},     {0xff7f, VK_NUMLOCK},
    {0xffff, VK_DELETE},   {0xffe1, VK_LSHIFT},    {0xffe2, VK_RSHIFT},   {0xffe3, VK_LCONTROL},
    {0xffe4, VK_RCONTROL}, {0xffe5, VK_CAPITAL},   {0xffe9, VK_LMENU},    {0xffea, VK_RMENU},
    {0xffe7, VK_LMENU},    {0xffe8, VK_RMENU},     {0xfe03, VK_RMENU},  // Meta, AltGr
    // The keypad: with Num Lock off its keys move; the digits and operators as they are.
    {0xff8d, VK_RETURN},   {0xff95, VK_HOME},      {0xff96, VK_LEFT},     {0xff97, VK_UP},
    {0xff98, VK_RIGHT},    {0xff99, VK_DOWN},      {0xff9a, VK_PRIOR},    {0xff9b, VK_NEXT},
    {0xff9c, VK_END},      {0xff9d, VK_CLEAR},     {0xff9e, VK_INSERT},   {0xff9f, VK_DELETE},
    {0xffaa, VK_MULTIPLY}, {0xffab, VK_ADD},       {0xffad, VK_SUBTRACT}, {0xffae, VK_DECIMAL},
    {0xffaf, VK_DIVIDE},
    // Punctuation keys of the US layout, by their unshifted symbols.
    {0x20, VK_SPACE},      {0x2d, VK_OEM_MINUS},   {0x3d, VK_OEM_PLUS},   {0x5b, VK_OEM_4},
    {0x5d, VK_OEM_6},      {0x5c, VK_OEM_5},       {0x3b, VK_OEM_1},      {0x27, VK_OEM_7},
    {0x60, VK_OEM_3},      {0x2c, VK_OEM_COMMA},   {0x2e, VK_OEM_PERIOD}, {0x2f, VK_OEM_2},
};

}  // namespace

uint8_t VirtualKeyOf(uint32_t sym) {
  if (sym >= 'a' && sym <= 'z') return static_cast<uint8_t>(sym - 'a' + 'A');
  if (sym >= 'A' && sym <= 'Z') return static_cast<uint8_t>(sym);
  if (sym >= '0' && sym <= '9') return static_cast<uint8_t>(sym);
  if (sym >= 0xffbe && sym <= 0xffd5) return static_cast<uint8_t>(VK_F1 + (sym - 0xffbe));  // F1 .. F24
  if (sym >= 0xffb0 && sym <= 0xffb9) return static_cast<uint8_t>(VK_NUMPAD0 + (sym - 0xffb0));
  for (const KeyPair& k : kX11Keys)
    if (k.sym == sym) return k.vk;
  return 0;
}

}  // namespace pf::x11
