/*
 * Saves the buffer behind a view's pane, reports progress in that pane's status line, and passes a
 * saved file on to the project when asked. The project questions go through replaceable functions
 * held in globals; with none installed, each has a built-in answer. Debugger-lock words are kept
 * outside the view, keyed by pane, so two views on one pane share a word.
 */
#include "editpv_standin.h"

#include <cctype>
#include <map>

#include "edappcom.h"
#include "edbuffer.h"
#include "edpane.h"
#include "quilltrace.h"

namespace editpv_standin_local {

ProjectAddAndParse g_addAndParse;
ProjectHoldsFileFn g_holds;
ProjectEntryCompilableFn g_compilable;
// The debugger-lock words of the views (by their pane) that have one other than 0.
std::map<const cEditPane*, int32_t> g_lockWords;

}  // namespace editpv_standin_local

bool EditPV::Save(bool saveAs, const char* target, uint32_t flags) {
  if (!m_pane || !m_pane->Buffer()) return false;
  cEditBuffer* buffer = m_pane->Buffer();
  const int kind = BufferKind(buffer);
  // Kind 2 is let through unmodified, because saving it is how it gets a name.
  if (!saveAs && !buffer->IsModified() && (kind == 1 || kind == 3)) {
    m_pane->ShowStatusMessage("Buffer not modified");
    return false;
  }
  m_pane->ShowStatusMessage("Saving " + buffer->DisplayName());
  iBufferCommandOps* ops = GetBufferCommandOps();
  // Passed by address to SaveBufferAs, so it is tested only after the save.
  int32_t addToProject = (flags & kEditPVAddAndParse) ? 1 : 0;
  int32_t saved;
  // Tested before saveAs, so kind 3 takes this path even for a save-as, and target is not used.
  if (kind == 3) {
    saved = ops->SaveBufferAsked(buffer, nullptr, kSaveInteractive | kSaveDontAsk);
  } else if (saveAs || kind == 2) {
    // An untitled buffer is saved by giving it a name, modified or not.
    std::string name;
    saved = ops->SaveBufferAs(buffer, &addToProject, nullptr, &name);
  } else {
    saved = ops->SaveBufferAsked(buffer, target, kSaveInteractive | kSaveDontAsk);
  }
  // Runs before the result is checked, so a failed save refreshes the pane too.
  m_pane->RefreshAfterSave();
  if (!saved) {
    m_pane->ShowStatusMessage("");
    return false;
  }
  // The kind and path are read again here, since a save-as can have changed them.
  if (addToProject && BufferKind(buffer) == 1) AddToProjectAndParse(buffer->Path());
  m_pane->ShowStatusMessage("Saved " + buffer->DisplayName());
  return true;
}

void SetProjectAddAndParse(ProjectAddAndParse fn) { editpv_standin_local::g_addAndParse = std::move(fn); }

bool AddToProjectAndParse(const std::string& path) {
  if (editpv_standin_local::g_addAndParse) return editpv_standin_local::g_addAndParse(path);
  QuillTrace("project: add and parse \"%s\"", path.c_str());
  return true;
}

void SetProjectHoldsFile(ProjectHoldsFileFn fn) { editpv_standin_local::g_holds = std::move(fn); }

bool ProjectHoldsFile(const std::string& path) {
  return editpv_standin_local::g_holds ? editpv_standin_local::g_holds(path) : false;
}

// A pane without an entry counts as 0: words 0 and -1 give true, 1 gives false.
bool EditPV::IsDebugLocked() const {
  auto found = editpv_standin_local::g_lockWords.find(m_pane);
  return found == editpv_standin_local::g_lockWords.end() || found->second <= 0;
}

void EditPV::SetDebugLockWord(int32_t word) {
  // Zero is stored as no entry; any other word stays in the map after the view is gone, until it
  // is set to 0.
  if (word == 0)
    editpv_standin_local::g_lockWords.erase(m_pane);
  else
    editpv_standin_local::g_lockWords[m_pane] = word;
}

void SetProjectEntryCompilable(ProjectEntryCompilableFn fn) { editpv_standin_local::g_compilable = std::move(fn); }

// The compiler's inputs by extension: ".CPP", ".CXX", ".CC", ".CP", ".C", ".ASM", ".JAVA".
bool ProjectEntryCompilable(const std::string& path) {
  if (editpv_standin_local::g_compilable) return editpv_standin_local::g_compilable(path);
  const size_t dot = path.find_last_of('.');
  // A separator after the last dot means the dot belongs to a directory: "src.d\make" has no
  // extension.
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  // The unsigned char cast matters because toupper is undefined for negative char values.
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const char* known : {"CPP", "CXX", "CC", "CP", "C", "ASM", "JAVA"})
    if (ext == known) return true;
  return false;
}
