// Font descriptions and fonts: a description is one of the built-in bitmap or stock fonts or a
// named face with a point size and style bits; it becomes a logical font for the screen or for a
// device, comes back from one, and is kept in option stores.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "apphost.h"
#include "str.h"

enum : int32_t {
  kFontBold = 0x01,
  kFontItalic = 0x02,
  kFontUnderline = 0x04,
  kFontRoman = 0x08,
  kFontSwiss = 0x10,
  kFontSymbol = 0x20,
};

// The conversions of a description (apphost.h) to and from the system's logical fonts. Each
// answers 1 on success, 0 when the kind is unknown or a record or device is missing.
int FontDescToScreen(const cFontDesc& desc, LOGFONTA* out);
int FontDescToDevice(const cFontDesc& desc, LOGFONTA* out, HDC dc);
int FontDescFromLogFont(cFontDesc& desc, const LOGFONTA& font);

class cFont {
 public:
  cFont() = default;
  // A font of the face at a size in points, for the screen or for the device given.
  cFont(const char* face, int32_t size, int32_t style, HDC dc = nullptr);
  virtual ~cFont();
  cFont(const cFont&) = delete;
  cFont& operator=(const cFont&) = delete;

  bool Create(const cFontDesc& desc, HDC dc = nullptr);
  int CharHeight() const;
  HFONT Handle() const { return m_handle; }
  const cFontDesc& Desc() const { return m_desc; }
  // Gives the handle to the caller, who deletes it.
  HFONT Detach();

 private:
  bool Attach(HFONT font);
  void DeleteHandle();

  HFONT m_handle = nullptr;
  bool m_stock = false;
  cFontDesc m_desc;
};

// The built-in bitmap fonts (kinds 0 to 4): their face names (null outside) and pixel heights on
// the screen (1 outside).
const char* BitmapFontFace(int32_t kind);
int BitmapFontHeight(int32_t kind);
// The bitmap font file "qovfonts.fon" in a folder, added to the system's fonts for the life of
// the object: registered when the system took it (AddFontResourceA answered fonts), removed again
// at the end only then.
class cBitmapFontFile {
 public:
  // The folder ends with a path separator.
  explicit cBitmapFontFile(const std::string& folder);
  ~cBitmapFontFile();
  cBitmapFontFile(const cBitmapFontFile&) = delete;
  cBitmapFontFile& operator=(const cBitmapFontFile&) = delete;

  const std::string& Path() const { return m_path; }
  bool Registered() const { return m_registered; }
  void SetRegistered(bool registered) { m_registered = registered; }

 private:
  std::string m_path;
  bool m_registered = false;
};

// The library's font file: the one beside the module that holds this code, registered before the
// first font is described. Its path, and whether it was registered (the setter is for tests).
const std::string& BitmapFontFilePath();
bool BitmapFontFileRegistered();
void SetBitmapFontFileRegistered(bool registered);
