// The debugger's text tables (dbgtext.h).
#include "dbgtext.h"

#include <cstring>
#include <vector>

namespace DbgText {
namespace {
#include "dbgtext_tables.inc"

// Keeps the debugger's fixed texts in five packed tables and copies single entries out into a
// caller's buffer. The getters and setters go through DtReady, so the tables are filled from the
// static arrays on first use. One message slot and one prompt slot can be rewritten at run time
// and are read back through the same getters.
const char* const kDtCategories[kCategories] = {
    "Action", "Bpt", "Convert", "Commands", "Expression", "Find", "Go", "Gran.", "File", "", "", "Language", "",
    "",       "Others", "Program", "", "Setup", "Show", "Trace", "", "View", "Windows", "Watch", "", "Wind Ctrl"};

// One table: its entries packed at a fixed width, each NUL-padded.
struct DtBlock {
  int entries = 0, width = 0;
  std::vector<char> bytes;
  void Fill(const char* const* texts, int count, int w) {
    entries = count;
    width = w;
    bytes.assign(size_t(count) * size_t(w), '\0');
    for (int i = 0; i < count; ++i) Set(i, texts[i], int(strlen(texts[i])));
  }
  // n must lie in 0 to entries - 1. A text of width characters or more fills its slot with no NUL:
  // at width 4, "Trace" would be kept as "Trac".
  void Set(int n, const char* text, int len) {
    char* e = &bytes[size_t(n) * size_t(width)];
    // Blank the whole slot first, or the tail of a longer earlier text would follow a shorter new
    // one.
    memset(e, 0, size_t(width));
    for (int i = 0; i < len && i < width && text[i]; ++i) e[i] = text[i];
  }
  // dest needs high + 1 bytes, as the NUL comes after up to high characters. An n outside the
  // table gives an empty string.
  void Copy(int n, int high, char* dest) const {
    if (!dest || high < 0) return;
    int len = 0;
    if (n >= 0 && n < entries) {
      const char* e = &bytes[size_t(n) * size_t(width)];
      while (len < width && len < high && e[len]) {
        dest[len] = e[len];
        ++len;
      }
    }
    dest[len] = '\0';
  }
};

struct DtState {
  bool ready = false;
  DtBlock shortMessages, messages, prompts, categories, commands;
};
DtState dt;

void DtReady() {
  if (!dt.ready) Init();
}
}  // namespace

// A second call puts the static texts back over a custom message or prompt.
void Init() {
  dt.shortMessages.Fill(kDtShort, kShortMessages, kShortWidth);
  dt.messages.Fill(kDtMessages, kMessages, kMessageWidth);
  dt.prompts.Fill(kDtPrompts, kPrompts, kPromptWidth);
  dt.categories.Fill(kDtCategories, kCategories, kCategoryWidth);
  dt.commands.Fill(kDtCommands, kCommandNames, kCommandWidth);
  dt.ready = true;
}

void GetShortMessage(int n, int high, char* dest) {
  DtReady();
  dt.shortMessages.Copy(n, high, dest);
}
void GetMessage(int n, int high, char* dest) {
  DtReady();
  dt.messages.Copy(n, high, dest);
}
void GetPrompt(int n, int high, char* dest) {
  DtReady();
  dt.prompts.Copy(n, high, dest);
}
void GetCommandName(int n, int high, char* dest) {
  DtReady();
  dt.commands.Copy(n, high, dest);
}
void GetCommandCategory(char letter, int high, char* dest) {
  DtReady();
  // 'B' gives index 1, "Bpt"; anything but a capital letter gives -1, which Copy answers with an
  // empty string.
  dt.categories.Copy(letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1, high, dest);
}
void SetCustomMessage(int len, const char* text) {
  DtReady();
  dt.messages.Set(kCustomMessage, text ? text : "", text ? len : 0);
}
void SetCustomPrompt(int len, const char* text) {
  DtReady();
  dt.prompts.Set(kCustomPrompt, text ? text : "", text ? len : 0);
}
}  // namespace DbgText
