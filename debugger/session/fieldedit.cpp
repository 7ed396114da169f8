// The in-place field editor (dbg/fieldedit.h).
#include "dbg/fieldedit.h"

#include "dbg/viewmgr.h"

namespace FieldEdit {
namespace {
// Edits a field by showing its current text in a prompt and replaying the answer as key presses.
// Run captures the text, asks, then feeds each character and a closing Enter to Key, or Escape if
// the prompt is cancelled. Key acts only while Run has fe_field set.
PromptProc fe_prompt;
State fe_state = NotStarted;
uint16_t fe_count = 0;
const FieldObject* fe_field = nullptr;
}  // namespace

void SetPromptProc(PromptProc proc) { fe_prompt = std::move(proc); }
State CurrentState() { return fe_state; }

std::string CaptureText(const FieldObject& field) {
  std::string text;
  if (!field.procs || !field.procs->redraw) return text;
  ViewOut::CharProc previous = ViewOut::CurrentCharProc();
  bool ended = false;
  ViewOut::SetCharProc([&](void*, char c) {
    if (ended) return;
    // The cast keeps characters from 0x80 up from looking negative and ending the text early.
    if (uint8_t(c) < 32) {
      ended = true;
    } else if (text.size() < kMaxText) {
      text += c;
    }
  });
  field.procs->redraw();
  // The capturing function refers to locals here, so it must be replaced before returning.
  ViewOut::SetCharProc(previous);
  return text;
}

void Key(char key) {
  if (!fe_field || !fe_field->procs) return;
  const FieldProcs& p = *fe_field->procs;
  if (fe_state == NotStarted) {
    fe_state = Editing;
    fe_count = 0;
    if (p.start) p.start();
  }
  if (key == 13) {
    if (fe_count > 0) {
      // A refused commit leaves the state as it was, so Run reports false.
      if (p.commit && p.commit()) fe_state = Accepted;
    } else {
      if (p.redraw) p.redraw();
      fe_state = Accepted;
    }
  } else if (key == 27) {
    fe_state = Cancelled;
  } else if (p.acceptKey && p.acceptKey(key) && !(p.wouldOverflow && p.wouldOverflow(fe_count))) {
    if (p.insert) p.insert(fe_count, key);
    ++fe_count;
  } else {
    // Cancelled for now, yet the keys that follow still reach the field: the closing Enter
    // commits the characters inserted before.
    fe_state = Cancelled;
  }
}

bool Run(int prompt, FieldObject* field, bool* accepted) {
  fe_state = NotStarted;
  fe_count = 0;
  fe_field = field;
  std::string captured = CaptureText(*field);
  std::string answer;
  bool ok = fe_prompt && fe_prompt(prompt, captured, &answer);
  if (ok) {
    if (answer.empty()) answer = " ";
    if (answer.size() > kMaxText) answer.resize(kMaxText);
    for (char c : answer) Key(c);
    Key(13);
  } else {
    Key(27);
  }
  fe_field = nullptr;
  bool yes = fe_state == Accepted;
  if (accepted) *accepted = yes;
  return yes;
}

}  // namespace FieldEdit
