// The function finder: scans a buffer's text with a small tokenizer and a state machine per
// language family (C/C++, Java) and lists the function definitions it recognises (a name, a
// parenthesised list, then "{" or an initialiser list) with their lines, or finds the first one
// whose name matches; and the Goto Function command with its dialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class cEditBuffer;
class cEditPane;

class cFunctionFinder {
 public:
  // Language kinds.
  static constexpr int32_t kKindCpp = 1;
  static constexpr int32_t kKindJava = 2;

  cFunctionFinder() = default;
  virtual ~cFunctionFinder();
  cFunctionFinder(const cFunctionFinder&) = delete;
  cFunctionFinder& operator=(const cFunctionFinder&) = delete;

  // Called for each function found while listing, with Name() and Line() set; 0 ends the scan.
  virtual int OnFunction() { return 1; }

  // The buffer to scan (one reference held on a shared buffer); kind 0 takes the buffer's
  // language (Java: 2, anything else: 1).
  void SetBuffer(cEditBuffer* buffer, int32_t kind = 0);
  cEditBuffer* Buffer() const { return m_buffer; }
  void SetReversed(bool on) { m_reversed = on; }
  bool Reversed() const { return m_reversed; }
  int32_t Kind() const { return m_kind; }

  // Reports every function: 1 when at least one was reported and the scan ran to the end.
  int ListAll();
  // The first function whose name equals the wanted one (case-sensitive) or, with prefix, begins
  // with it; its line (from 1) goes to *line.
  bool Find(const std::string& wanted, bool prefix, int32_t* line);

  const std::string& Name() const { return m_name; }
  int32_t Line() const { return m_line; }

  // The reversed forms: C/C++ "A::B" becomes "B::A" split at the first "::" (a trailing " const"
  // or " volatile" stays at the end); Java "A.B" becomes "B.A" split at the last ".". A name
  // without the separator stays as it is. Unreverse turns a reversed name back.
  static std::string Reverse(const std::string& name, int32_t kind);
  static std::string Unreverse(const std::string& name, int32_t kind);

 private:
  int Scan();
  int ScanCpp();
  int ScanJava();
  // A function was found: answers 1 to go on, 0 to end the scan with 0 (list mode), 2 to end it
  // with 1 (found).
  int Found(const std::string& name, uint32_t lineIndex);

  std::string m_name;
  int32_t m_line = 0;
  cEditBuffer* m_buffer = nullptr;
  bool m_ownsReference = false;
  bool m_reversed = false;
  int32_t m_kind = kKindCpp;
  int32_t m_mode = 1;
  std::string m_wanted;
  bool m_prefix = false;
  bool m_reported = false;
};

namespace edfunc {

// The state of the dialog's "&Reverse Class::Member Format" box, kept while the editor runs
// (checked at first).
bool& ReverseFormat();

// The Goto Function dialog over a buffer (template 20036, "Goto Function"), preset with a name:
// true on OK with a chosen entry, whose unreversed name and line (from 1) are given.
bool RunGotoFunctionDialog(cEditBuffer* buffer, const std::string& initial, HWND owner, std::string* chosen,
                           int32_t* line);

// The Goto Function command on a pane: with a name, the first function whose name begins with it
// (unreversed names); without one, the dialog preset with the identifier at the cursor. The cursor
// goes to the start of the function's line (a marked block is removed first). Answers whether it
// moved.
bool GotoFunction(cEditPane* pane, const std::string* name);

}  // namespace edfunc
