// The in-place field editor: a prompt asks for the new text of one field of a view, and the
// answer reaches the field key by key, as if typed into it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace FieldEdit {
// A field's procedures, in table order.
struct FieldProcs {
  std::function<void()> redraw;  // writes the field's text through the view character procedure
  std::function<void()> start;
  std::function<bool(char key)> acceptKey;
  std::function<bool(uint16_t count)> wouldOverflow;  // inserting at count would not fit
  std::function<void(uint16_t at, char key)> insert;
  std::function<void()> unused;
  std::function<bool()> commit;
};
struct FieldObject {
  const FieldProcs* procs = nullptr;
};

enum State : uint8_t { NotStarted, Editing, Accepted, Cancelled };

// The shell's one-line input box: prompt number and the field's captured text; true for OK with
// the edit field's text in *answer. Without one installed every prompt is cancelled.
using PromptProc = std::function<bool(int prompt, const std::string& captured, std::string* answer)>;
void SetPromptProc(PromptProc proc);

constexpr size_t kMaxText = 128;
// Edits the field: the answer (and *accepted) is true when the edit ends accepted.
bool Run(int prompt, FieldObject* field, bool* accepted);
// The key handler while Run edits a field (Enter 13, Esc 27, others inserted).
void Key(char key);
State CurrentState();
// The field's text as its redraw procedure writes it (characters from 32 up, to the first
// control character, at most kMaxText).
std::string CaptureText(const FieldObject& field);
}  // namespace FieldEdit
