// The prompts: a field kind decides what each keystroke may do, the field editor runs the input
// box, and the answer is read back. Number fields of kinds 0 binary, 1 character (octal or a
// quoted character), 2 hexadecimal, 3 plain, 4 signed decimal and 5 unsigned decimal, byte- or
// word-sized; text fields of up to 128 typed characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Prompt {
struct InputField;
// A field's operations, in table order; `state` is the count of characters typed so far.
struct FieldOps {
  void (*show)(InputField& f);
  void (*begin)(InputField& f, uint16_t state);
  bool (*acceptChar)(InputField& f, uint16_t state, char* ch);
  bool (*wouldOverflow)(InputField& f, uint16_t state, char ch);
  void (*addChar)(InputField& f, uint16_t state, char ch);
  void (*removeChar)(InputField& f, uint16_t state);
  bool (*finish)(InputField& f, uint16_t state);
};
struct InputField {
  const FieldOps* ops = nullptr;
  // A key the field refused or that would overflow it: the prompt ends cancelled.
  bool refused = false;
};
struct NumberField : InputField {
  bool byteSized = false;
  uint16_t limit = 65535, base = 16;
  uint8_t kind = 2;
  bool mode = false;    // kind 1: typing octal; kind 4: a sign was typed
  char signOrQuote = 0; // kind 4: '-' typed; kind 1: the opening quote
  uint16_t value = 0, answer = 0;
  uint8_t quoted = 0;   // kind 1: characters typed after the quote
};
struct TextField : InputField {
  bool identifier = false;
  std::string edit, text;
};

const FieldOps& NumberOps();
const FieldOps& TextOps();
void MakeNumber(NumberField& f, int kind, bool byteSized, uint16_t initial);
void MakeText(TextField& f, bool identifier, const std::string& initial);

// Runs a field through the field editor with prompt `prompt`; true when Enter accepted it.
bool RunField(int prompt, InputField& field);
// The answers read back; a field of another kind is an internal fault: it is reported (the
// assertion report) and the prompt counts as cancelled.
bool NumberAnswer(const InputField& field, uint16_t* value);
bool TextAnswer(const InputField& field, std::string* text);
// The assertion report (by default an error line in the log and the status line).
void SetAssertReport(std::function<void(const char* text)> proc);

void AskNumber(int prompt, int kind, bool* accepted, uint16_t* value);
void AskTypedByte(bool* accepted, int kind, uint8_t* value);
void AskTypedValue(bool* accepted, int kind, uint16_t* value);
// Text prompts: on acceptance the typed text (at most high + 1 characters) replaces *text.
void AskText(int prompt, bool* accepted, int high, std::string* text);
void AskTitledText(int titleLen, const char* title, bool* accepted, int high, std::string* text);
void AskExpression(bool* changed, std::string* text, bool* accepted);
}  // namespace Prompt
