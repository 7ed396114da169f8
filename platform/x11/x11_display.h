// Inside the X back end: the shared screen layers of the user's programs and the key table.
//
// Every program on the display keeps a layer: a file in the display's private folder holding a
// header and a screen-sized picture of its own visible top-level windows (BGRX, the high byte
// 0xFF where a window covers the pixel, 0 where the program shows nothing). One of the programs,
// the one holding the folder's owner lock, owns the X window: it composes the layers over the
// desktop colour (the program last activated or clicked on top), sends the changed rectangles to
// the X server and routes the server's input to the program whose layer it belongs to. When the
// owner ends, the next program to take the lock opens a new X window.
#pragma once

#include <atomic>
#include <cstdint>

namespace pf::x11 {

constexpr uint32_t kLayerMagic = 0x594C4650u;  // "PFLY"
constexpr int kMaxDamage = 32;
constexpr int kInputRing = 512;

// One input event for a program's real input path.
struct InputRecord {
  int32_t kind;  // 1 key (a = virtual key, b = 1 down / 0 up), 2 mouse (a = message), 3 wheel (a = delta)
  int32_t a, b;
  int32_t x, y;
};

// The head of a layer file. Written by its program, read by the owner, except the input ring
// (written by the owner), `presented` and `clipAnswered` (the owner's answers) and `rank`, which
// the owner also raises when a button press goes to the program.
struct LayerHeader {
  uint32_t magic;
  uint32_t pixelOffset;  // bytes from the start of the file to the picture
  int32_t width, height;
  int32_t pid;
  uint32_t reserved;
  std::atomic<uint64_t> rank;      // when the program was last activated or clicked: the highest is on top
  std::atomic<uint32_t> lock;      // a spin lock over the damage list and the input ring
  uint32_t damageCount;            // rectangles changed since the owner last took them
  int32_t damage[kMaxDamage][4];   // left, top, right, bottom
  std::atomic<uint32_t> published;     // counts the changes published
  std::atomic<uint32_t> presented;     // the last count the owner has sent to the X server
  std::atomic<uint32_t> clipOffer;     // counts clipboard changes to be offered to X programs
  std::atomic<uint32_t> clipAsk;       // counts requests for text copied by X programs
  std::atomic<uint32_t> clipAnswered;  // the last request answered (text in <pid>.clip, if any)
  uint32_t inHead, inTail;             // the input ring (under `lock`)
  InputRecord input[kInputRing];
};

// The virtual key of an X key symbol (the unshifted symbol of a key), 0 for keys the layer has none for.
uint8_t VirtualKeyOf(uint32_t keysym);

}  // namespace pf::x11
