// The display settings the editor's panes, status accessories and views share: the colour scheme
// (interface 6, eighteen colour words, fourteen of them options of the section "Colors") and the
// font styles (interface 7, five style words of the section "Font Styles").
#pragma once

#include <windows.h>

#include <cstdint>

#include "quillcomp.h"

struct iOptionManager;

// Interface 6: get words 1-16 (slots 3-18), get all 18 (19), set words 1-16 (20-35), set all (36),
// get and set word 17 (37, 38) and word 18 (39, 40). Setters answer the word stored.
struct iColorScheme : iUnknown {
#define QUILL_COLOR_GET(n) virtual COLORREF GetColor##n() = 0;
#define QUILL_COLOR_SET(n) virtual COLORREF SetColor##n(COLORREF value) = 0;
  QUILL_COLOR_GET(1) QUILL_COLOR_GET(2) QUILL_COLOR_GET(3) QUILL_COLOR_GET(4) QUILL_COLOR_GET(5) QUILL_COLOR_GET(6)
  QUILL_COLOR_GET(7) QUILL_COLOR_GET(8) QUILL_COLOR_GET(9) QUILL_COLOR_GET(10) QUILL_COLOR_GET(11) QUILL_COLOR_GET(12)
  QUILL_COLOR_GET(13) QUILL_COLOR_GET(14) QUILL_COLOR_GET(15) QUILL_COLOR_GET(16)
  virtual void GetAll(COLORREF* out) = 0;
  QUILL_COLOR_SET(1) QUILL_COLOR_SET(2) QUILL_COLOR_SET(3) QUILL_COLOR_SET(4) QUILL_COLOR_SET(5) QUILL_COLOR_SET(6)
  QUILL_COLOR_SET(7) QUILL_COLOR_SET(8) QUILL_COLOR_SET(9) QUILL_COLOR_SET(10) QUILL_COLOR_SET(11) QUILL_COLOR_SET(12)
  QUILL_COLOR_SET(13) QUILL_COLOR_SET(14) QUILL_COLOR_SET(15) QUILL_COLOR_SET(16)
  virtual void SetAll(const COLORREF* words) = 0;
  QUILL_COLOR_GET(17) QUILL_COLOR_SET(17) QUILL_COLOR_GET(18) QUILL_COLOR_SET(18)
#undef QUILL_COLOR_GET
#undef QUILL_COLOR_SET
};

// Interface 7: get words 1-5 (slots 3-7), get all (8), set words 1-5 (9-13), set all (14).
struct iFontStyles : iUnknown {
  virtual uint32_t GetStyle1() = 0;
  virtual uint32_t GetStyle2() = 0;
  virtual uint32_t GetStyle3() = 0;
  virtual uint32_t GetStyle4() = 0;
  virtual uint32_t GetStyle5() = 0;
  virtual void GetAll(uint32_t* out) = 0;
  virtual uint32_t SetStyle1(uint32_t value) = 0;
  virtual uint32_t SetStyle2(uint32_t value) = 0;
  virtual uint32_t SetStyle3(uint32_t value) = 0;
  virtual uint32_t SetStyle4(uint32_t value) = 0;
  virtual uint32_t SetStyle5(uint32_t value) = 0;
  virtual void SetAll(const uint32_t* words) = 0;
};

constexpr int kColorWords = 18;
constexpr int kFontStyleWords = 5;

class cColorScheme final : public tQuillComponent<iColorScheme> {
 public:
  explicit cColorScheme(iUnknown* owner);
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }
  // Binds the fourteen option words to the option manager (section 9).
  void BindOptions(iOptionManager* options);
  const COLORREF* Words() const { return m_words; }

#define QUILL_COLOR_PAIR(n)                                        \
  COLORREF GetColor##n() override { return m_words[n - 1]; }       \
  COLORREF SetColor##n(COLORREF v) override { return m_words[n - 1] = v; }
  QUILL_COLOR_PAIR(1) QUILL_COLOR_PAIR(2) QUILL_COLOR_PAIR(3) QUILL_COLOR_PAIR(4) QUILL_COLOR_PAIR(5)
  QUILL_COLOR_PAIR(6) QUILL_COLOR_PAIR(7) QUILL_COLOR_PAIR(8) QUILL_COLOR_PAIR(9) QUILL_COLOR_PAIR(10)
  QUILL_COLOR_PAIR(11) QUILL_COLOR_PAIR(12) QUILL_COLOR_PAIR(13) QUILL_COLOR_PAIR(14) QUILL_COLOR_PAIR(15)
  QUILL_COLOR_PAIR(16) QUILL_COLOR_PAIR(17) QUILL_COLOR_PAIR(18)
#undef QUILL_COLOR_PAIR
  void GetAll(COLORREF* out) override;
  void SetAll(const COLORREF* words) override;

 private:
  iUnknown* m_owner;
  COLORREF m_words[kColorWords];
};

class cFontStyles final : public tQuillComponent<iFontStyles> {
 public:
  explicit cFontStyles(iUnknown* owner);
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }
  // Binds the five style words to the option manager (section 10, keys 1001 to 1005).
  void BindOptions(iOptionManager* options);

  uint32_t GetStyle1() override { return m_words[0]; }
  uint32_t GetStyle2() override { return m_words[1]; }
  uint32_t GetStyle3() override { return m_words[2]; }
  uint32_t GetStyle4() override { return m_words[3]; }
  uint32_t GetStyle5() override { return m_words[4]; }
  void GetAll(uint32_t* out) override;
  uint32_t SetStyle1(uint32_t v) override { return m_words[0] = v; }
  uint32_t SetStyle2(uint32_t v) override { return m_words[1] = v; }
  uint32_t SetStyle3(uint32_t v) override { return m_words[2] = v; }
  uint32_t SetStyle4(uint32_t v) override { return m_words[3] = v; }
  uint32_t SetStyle5(uint32_t v) override { return m_words[4] = v; }
  void SetAll(const uint32_t* words) override;

 private:
  iUnknown* m_owner;
  uint32_t m_words[kFontStyleWords] = {};
};
