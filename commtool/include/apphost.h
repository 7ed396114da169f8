// What the common tools library uses of the editor's host application: the library heap set-up,
// the application object's interfaces by id, the screen size and font descriptions.
// The editor library's application object (editor/host) registers itself here.
#pragma once

#include <cstdint>

#include "str.h"
#include "unknown.h"

class cIStore;
class cOStore;

// Builds the library-wide allocator once and installs it; runs before the library's static
// constructors (and lazily on the first allocation, whichever comes first).
void InitDllHeap();

// The application object that answers the application interfaces by id (null: none). A second
// registration while one is registered is reported and replaces the first.
void SetAppObject(iUnknown* app);
// The interface with that id, with a reference added, or null; the caller releases it.
void* GetAppInterface(uint16_t id);

// Application interface ids the tools library asks for.
enum : uint16_t {
  kIidColorScheme = 6,
  kIidScriptHost = 18,
  kIidOptionManager = 24,
  kIidAppAdviseHolder = 40,
  kIidPlugInWindows = 44,
  kIidStdDirs = 47,
};

// The editor host's paint pump, which the list boxes run when a click gives them the focus, so
// that every window first repaints what is pending. The editor host's message-yield object
// registers its own; with none registered nothing is pumped.
void SetPaintPump(void (*pump)());
void PumpPaintMessages();

// Screen width and height in pixels, kept by the display set-up.
extern int ScreenSize[2];

// Opens the editor's log at start-up: "con:" for the debugger-output switch, else "quill.log" in
// the user's own log folder (see the definition for why not the shared temporary folder).
void OpenStartupLog(bool debuggerOutput);

// A font description: one of the built-in kinds (0-4 the bitmap fonts of the editor's font file,
// 5-7 stock fonts of the system) or a named face (kind 8) with a size in points (1-254), style
// bits and a pitch (0 default, 1 fixed, 2 variable); -1 is unset. The editor library turns it
// into logical fonts (nefont.h).
class cFontDesc {
 public:
  enum { kUnset = -1, kBitmapLast = 4, kStockFirst = 5, kStockLast = 7, kNamed = 8 };
  cFontDesc();
  void Set(int32_t kind, const char* face, int32_t size, int32_t style, int32_t pitch);
  int32_t GetKind() const { return m_kind; }
  int32_t SetKind(int32_t kind);
  int32_t GetSize() const { return m_size; }
  // Sizes outside 1-254 are reported and kept; answers the old size.
  int32_t SetSize(int32_t size);
  int32_t GetStyle() const { return m_style; }
  int32_t SetStyle(int32_t style);
  int32_t GetPitch() const { return m_pitch; }
  int32_t SetPitch(int32_t pitch);
  void GetFace(cStr& out) const;
  // At most 31 characters are kept.
  void SetFace(const char* face);
  // A kind that is set and not a named face, or a named face with a face and a positive size.
  bool IsValid() const;
  // The store form: the kind; for a named face then its size, its style and its face. Each
  // answers 0 when the store fails (a partly read description keeps what was read), else 1.
  int Read(cIStore& store);
  int Write(cOStore& store) const;
  bool operator==(const cFontDesc& o) const;

 private:
  int32_t m_kind;
  int32_t m_size;
  int32_t m_style;
  int32_t m_pitch;
  char m_face[32];
};
