// The display settings the panes and views share: colour scheme and font styles (see colors.h).
#include "colors.h"

#include <cstring>

#include "optman.h"

namespace {

// Holds the colour and font style words that panes and views share, and ties most of them to
// options. The constructor fills every colour word first; BindOptions then hands the address of
// each optional word to the option manager under a section and key. Individual and bulk accessors
// work on the same arrays.
constexpr uint16_t kColorSection = 9;
constexpr uint16_t kFontStyleSection = 10;

// The option key of each colour word (0: not an option). Words 5 and 6 are bound to 912 and 911.
constexpr uint16_t kColorKeys[kColorWords] = {901, 902, 903, 904, 912, 911, 905, 906, 907,
                                              908, 909, 910, 0,   0,   0,   0,   913, 914};

}  // namespace

cColorScheme::cColorScheme(iUnknown* owner) : tQuillComponent("colour scheme", kIidColorSchemeId), m_owner(owner) {
  const COLORREF fixed[] = {0x808080, 0xFFFFFF, 0xC0C0C0, 0x000000, 0xFFFFFF, 0x000000,
                            0x0000FF, 0x000080, 0x800000, 0x010101, 0x000080, 0x800000};
  // Fills words 1 to 12 only; the array has no initialiser, so the six after it must be set one by
  // one. COLORREF is 0x00BBGGRR: 0x0000FF is red, 0x800000 dark blue.
  memcpy(m_words, fixed, sizeof fixed);
  m_words[12] = GetSysColor(COLOR_BTNTEXT);
  m_words[13] = GetSysColor(COLOR_BTNFACE);
  m_words[14] = GetSysColor(COLOR_BTNHIGHLIGHT);
  m_words[15] = GetSysColor(COLOR_BTNSHADOW);
  // A copy taken once, here white (0xFFFFFF): setting word 5 later leaves word 17 as it is.
  m_words[16] = m_words[4];
  m_words[17] = 0x808080;
}

void cColorScheme::BindOptions(iOptionManager* options) {
  if (!options) return;
  for (int i = 0; i < kColorWords; ++i)
    if (kColorKeys[i]) options->RegisterHexOption(OptionId(kColorSection, kColorKeys[i]), reinterpret_cast<uint32_t*>(&m_words[i]));
}

void cColorScheme::GetAll(COLORREF* out) { memcpy(out, m_words, sizeof m_words); }
void cColorScheme::SetAll(const COLORREF* words) { memcpy(m_words, words, sizeof m_words); }

cFontStyles::cFontStyles(iUnknown* owner) : tQuillComponent("font styles", kIidFontStyles), m_owner(owner) {}

void cFontStyles::BindOptions(iOptionManager* options) {
  if (!options) return;
  // Keys follow the index: word 1 gets 1001, word 5 gets 1005.
  for (int i = 0; i < kFontStyleWords; ++i)
    options->RegisterIntOption(OptionId(kFontStyleSection, static_cast<uint16_t>(1001 + i)), reinterpret_cast<int32_t*>(&m_words[i]));
}

void cFontStyles::GetAll(uint32_t* out) { memcpy(out, m_words, sizeof m_words); }
void cFontStyles::SetAll(const uint32_t* words) { memcpy(m_words, words, sizeof m_words); }
