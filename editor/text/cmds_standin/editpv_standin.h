// Stands in for the browser views' source view (`EditPV`) until browser/views/ builds it: the
// view's save of the buffer its pane shows, with its status texts through the pane's view, the
// project's add-and-parse of a saved file, traced as "project: add and parse ..." unless a host or
// a test puts its own in place, the project's answer whether it holds a file (no file, unless
// a host or a test answers) and whether the file's entry can be compiled (a compiler input by its
// extension, unless a host or a test answers), and the view's debugger-lock word (0 unless a host
// or a test sets it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class cEditPane;

// Save flag: the file also joins the project and is parsed.
constexpr uint32_t kEditPVAddAndParse = 0x1;

class EditPV {
 public:
  explicit EditPV(cEditPane* pane) : m_pane(pane) {}

  // Saves the view's buffer: without `saveAs` a file or member buffer that is not modified shows
  // "Buffer not modified" and answers false; otherwise "Saving <name>", the buffer commands' save
  // (an untitled buffer asks for a name) or save-as, then "Saved <name>" with the name it now has,
  // or the status text cleared on failure. `target`: the name a plain save goes to (null: the
  // buffer's own).
  bool Save(bool saveAs, const char* target = nullptr, uint32_t flags = 0);
  // True while the view's debugger-lock word is not positive: the debugger commands may act on
  // the view.
  bool IsDebugLocked() const;
  void SetDebugLockWord(int32_t word);

 private:
  cEditPane* m_pane;
};

// Adds a saved file to the project and parses it; true when done.
using ProjectAddAndParse = std::function<bool(const std::string& path)>;
void SetProjectAddAndParse(ProjectAddAndParse fn);
bool AddToProjectAndParse(const std::string& path);

// Whether the project already holds a file (its add-and-parse then only parses it).
using ProjectHoldsFileFn = std::function<bool(const std::string& path)>;
void SetProjectHoldsFile(ProjectHoldsFileFn fn);
bool ProjectHoldsFile(const std::string& path);

// Whether the project's entry of a file answers that it can be compiled.
using ProjectEntryCompilableFn = std::function<bool(const std::string& path)>;
void SetProjectEntryCompilable(ProjectEntryCompilableFn fn);
bool ProjectEntryCompilable(const std::string& path);
