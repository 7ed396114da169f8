// The prompts and their field kinds (prompt.h).
#include "prompt.h"

#include <cctype>
#include <cstring>

#include "dbg/fieldedit.h"
#include "dbg/viewmgr.h"
#include "dbg/numformat.h"
#include "dbgtext.h"

namespace Prompt {
namespace {
std::function<void(const char*)> pr_assert;

NumberField& PrNum(InputField& f) { return static_cast<NumberField&>(f); }
TextField& PrText(InputField& f) { return static_cast<TextField&>(f); }

int PrDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool PrQuote(char c) { return c == '\'' || c == '"'; }

// The base kind: nothing to show, no character accepted, always finished.
void BaseShow(InputField&) {}
void BaseBegin(InputField&, uint16_t) {}
bool BaseAccept(InputField&, uint16_t, char*) { return false; }
bool BaseOverflow(InputField&, uint16_t, char) { return false; }
void BaseAdd(InputField&, uint16_t, char) {}
void BaseRemove(InputField&, uint16_t) {}
bool BaseFinish(InputField&, uint16_t) { return true; }

void NumShow(InputField& base) {
  NumberField& f = PrNum(base);
  char text[40] = {};
  if (f.byteSized)
    NumFormat::ByteToText(f.kind, false, uint8_t(f.answer), 39, text);
  else
    NumFormat::WordToText(f.kind, false, f.answer, 39, text);
  for (const char* p = text; *p; ++p) ViewOut::PutChar(nullptr, *p);
}
void NumBegin(InputField& base, uint16_t) {
  NumberField& f = PrNum(base);
  f.value = 0;
  f.quoted = 0;
  f.signOrQuote = 0;
  f.mode = f.kind == 1;
}
bool NumAccept(InputField& base, uint16_t state, char* ch) {
  NumberField& f = PrNum(base);
  if (*ch >= 'a' && *ch <= 'z') *ch = char(*ch - 'a' + 'A');
  const char c = *ch;
  switch (f.kind) {
    case 0: return c == '0' || c == '1';
    case 1:
      if (state == 0) return PrQuote(c) || (c >= '0' && c <= '7');
      if (f.mode) return c >= '0' && c <= '7';
      // Quoted: one character, then optionally the same quote.
      if (f.quoted == 0) return true;
      return f.quoted == 1 && c == f.signOrQuote;
    case 2: return PrDigit(c) >= 0;
    case 4:
      if (state == 0 && (c == '+' || c == '-')) return true;
      return c >= '0' && c <= '9';
    case 5: return c >= '0' && c <= '9';
    default: return false;
  }
}
bool NumOverflow(InputField& base, uint16_t, char c) {
  NumberField& f = PrNum(base);
  if (PrQuote(c) || c == '+' || c == '-') return false;
  if (f.kind == 1 && !f.mode) return false;
  const uint32_t limit = uint32_t(f.limit) + (f.kind == 4 && f.signOrQuote == '-' ? 1u : 0u);
  const uint32_t b = f.base ? f.base : 10;
  const int d = PrDigit(c);
  if (d < 0) return false;
  return limit / b < f.value || (limit / b == f.value && limit % b < uint32_t(d));
}
void NumAdd(InputField& base, uint16_t, char c) {
  NumberField& f = PrNum(base);
  if (f.kind == 1 && PrQuote(c) && f.mode) {
    f.mode = false;
    f.signOrQuote = c;
    return;
  }
  if (f.kind == 4 && (c == '-' || c == '+')) {
    if (c == '-') f.signOrQuote = '-';
    f.mode = true;
    return;
  }
  if (f.kind == 1 && !f.mode) {
    if (f.quoted++ == 0) f.value = uint8_t(c);
    return;
  }
  const int d = PrDigit(c);
  if (d >= 0) f.value = uint16_t(f.value * f.base + uint32_t(d));
}
void NumRemove(InputField& base, uint16_t state) {
  NumberField& f = PrNum(base);
  if (f.kind == 4 && state == 1 && f.mode) {
    f.mode = false;
    f.signOrQuote = 0;
  } else if (f.kind == 1 && !f.mode) {
    if (f.quoted > 0) {
      if (--f.quoted == 0) f.value = 0;
    } else {
      f.mode = true;
      f.signOrQuote = 0;
    }
  } else if (f.base) {
    f.value = uint16_t(f.value / f.base);
  }
}
bool NumFinish(InputField& base, uint16_t) {
  NumberField& f = PrNum(base);
  // A key refused on the way cancels the prompt: the closing Enter does not accept a part.
  if (f.refused) return false;
  f.answer = f.value;
  if (f.kind == 4 && f.signOrQuote == '-')
    f.answer = f.byteSized ? uint16_t((256 - f.value) & 0xFF) : uint16_t(0x10000u - f.value);
  return true;
}

void TextShow(InputField& base) {
  for (char c : PrText(base).text) ViewOut::PutChar(nullptr, c);
}
void TextBegin(InputField& base, uint16_t) { PrText(base).edit.clear(); }
bool TextAccept(InputField& base, uint16_t state, char* ch) {
  const TextField& f = PrText(base);
  const unsigned char c = static_cast<unsigned char>(*ch);
  if (!f.identifier) return c >= 32 && c <= 126;
  if (state == 0) return std::isalpha(c) || c == '_';
  return std::isalnum(c) || c == '_';
}
bool TextOverflow(InputField&, uint16_t state, char) { return state >= FieldEdit::kMaxText || state >= 260; }
void TextAdd(InputField& base, uint16_t state, char c) {
  TextField& f = PrText(base);
  f.edit.resize(state);
  f.edit += c;
}
void TextRemove(InputField& base, uint16_t state) {
  TextField& f = PrText(base);
  if (state > 0 && f.edit.size() >= state) f.edit.resize(state - 1u);
}
bool TextFinish(InputField& base, uint16_t) {
  TextField& f = PrText(base);
  if (f.refused) return false;
  f.text = f.edit;
  return true;
}

const FieldOps kPrBase = {BaseShow, BaseBegin, BaseAccept, BaseOverflow, BaseAdd, BaseRemove, BaseFinish};
const FieldOps kPrNumber = {NumShow, NumBegin, NumAccept, NumOverflow, NumAdd, NumRemove, NumFinish};
const FieldOps kPrText = {TextShow, TextBegin, TextAccept, TextOverflow, TextAdd, TextRemove, TextFinish};

void PrReport(const char* text) {
  if (pr_assert) {
    pr_assert(text);
    return;
  }
  ViewMgr::RequestShowText(true, uint16_t(strlen(text) - 1), text);
}
}  // namespace

const FieldOps& NumberOps() { return kPrNumber; }
const FieldOps& TextOps() { return kPrText; }
void SetAssertReport(std::function<void(const char*)> proc) { pr_assert = std::move(proc); }

void MakeNumber(NumberField& f, int kind, bool byteSized, uint16_t initial) {
  f = NumberField{};
  f.ops = &kPrNumber;
  f.kind = uint8_t(kind);
  f.byteSized = byteSized;
  f.limit = byteSized ? 255 : 65535;
  if (kind == 4) f.limit = byteSized ? 127 : 32767;
  static const uint16_t kBases[6] = {2, 8, 16, 0, 10, 10};
  f.base = kind >= 0 && kind < 6 ? kBases[kind] : 0;
  f.answer = byteSized ? uint16_t(initial & 0xFF) : initial;
}

void MakeText(TextField& f, bool identifier, const std::string& initial) {
  f = TextField{};
  f.ops = &kPrText;
  f.identifier = identifier;
  f.text = initial.substr(0, 260);
}

bool RunField(int prompt, InputField& field) {
  if (!field.ops) return false;
  field.refused = false;
  // The field editor's procedures over the field's operations; the editor counts the inserted
  // characters, which is the state every operation is given.
  uint16_t typed = 0;
  char pending = 0;
  FieldEdit::FieldProcs procs;
  procs.redraw = [&] { field.ops->show(field); };
  procs.start = [&] {
    typed = 0;
    field.ops->begin(field, 0);
  };
  procs.acceptKey = [&](char key) {
    pending = key;
    const bool ok = field.ops->acceptChar(field, typed, &pending) && !field.refused;
    if (!ok) field.refused = true;
    return ok;
  };
  procs.wouldOverflow = [&](uint16_t) {
    const bool over = field.ops->wouldOverflow(field, typed, pending);
    if (over) field.refused = true;
    return over;
  };
  procs.insert = [&](uint16_t, char) {
    field.ops->addChar(field, typed, pending);
    ++typed;
  };
  procs.commit = [&] { return field.ops->finish(field, typed); };
  FieldEdit::FieldObject object{&procs};
  bool accepted = false;
  FieldEdit::Run(prompt, &object, &accepted);
  return accepted && !field.refused;
}

bool NumberAnswer(const InputField& field, uint16_t* value) {
  if (field.ops != &kPrNumber) {
    PrReport("Internal error: a prompt was handed a field of another kind");
    return false;
  }
  *value = static_cast<const NumberField&>(field).answer;
  return true;
}

bool TextAnswer(const InputField& field, std::string* text) {
  if (field.ops != &kPrText) {
    PrReport("Internal error: a prompt was handed a field of another kind");
    return false;
  }
  *text = static_cast<const TextField&>(field).text;
  return true;
}

void AskNumber(int prompt, int kind, bool* accepted, uint16_t* value) {
  NumberField f;
  MakeNumber(f, kind, false, *value);
  bool ok = RunField(prompt, f);
  uint16_t answer = 0;
  ok = ok && NumberAnswer(f, &answer);
  if (ok) *value = answer;
  if (accepted) *accepted = ok;
}

void AskTypedByte(bool* accepted, int kind, uint8_t* value) {
  const int prompt = kind == 1 ? 8 : kind == 2 ? 9 : kind == 4 ? 12 : kind == 5 ? 11 : 3;
  NumberField f;
  MakeNumber(f, kind, true, *value);
  bool ok = RunField(prompt, f);
  uint16_t answer = 0;
  ok = ok && NumberAnswer(f, &answer);
  if (ok) *value = uint8_t(answer);
  if (accepted) *accepted = ok;
}

void AskTypedValue(bool* accepted, int kind, uint16_t* value) {
  const int prompt = kind == 0 ? 16 : kind == 2 ? 10 : kind == 4 ? 12 : kind == 5 ? 11 : 3;
  AskNumber(prompt, kind, accepted, value);
}

void AskText(int prompt, bool* accepted, int high, std::string* text) {
  TextField f;
  MakeText(f, false, *text);
  bool ok = RunField(prompt, f);
  std::string answer;
  ok = ok && TextAnswer(f, &answer);
  if (ok) *text = answer.substr(0, size_t(high < 0 ? 0 : high + 1));
  if (accepted) *accepted = ok;
}

void AskTitledText(int titleLen, const char* title, bool* accepted, int high, std::string* text) {
  DbgText::SetCustomPrompt(titleLen, title);
  AskText(DbgText::kCustomPrompt, accepted, high, text);
}

void AskExpression(bool* changed, std::string* text, bool* accepted) {
  if (changed) *changed = false;
  AskText(26, accepted, 79, text);
}
}  // namespace Prompt
