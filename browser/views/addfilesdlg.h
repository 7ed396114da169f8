// The Add Project Files dialog: the system's open dialog on template 130 with "&Add", "Done",
// "&Parse" and "&Select All", over the source index of the current document. "&Add" adds the named
// files and stays open; OK adds them and ends; "Done" and Cancel end without a parse request.
// Names are added only when every one of them is a valid name of an existing file.
//
// Names in the "File Name:" box are separated by blanks; a name with blanks of its own is written
// in double quotes (the dialog quotes such names when it writes the box itself), so files and
// folders with blanks can be added.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "str.h"

class cSourceIndex;

class cAddProjectFilesDlg {
 public:
  enum : int32_t { kAllThere = 0, kSomeMissing = 1, kInvalidName = static_cast<int32_t>(0x80000003u) };

  explicit cAddProjectFilesDlg(cSourceIndex* index) : m_index(index) {}
  // Runs the dialog owned by `owner`; afterwards FirstAdded() and ParseRequested() tell the verb
  // what to record.
  void Run(HWND owner);
  // The first file any "&Add" or OK added (empty: none).
  const cStr& FirstAdded() const { return m_firstAdded; }
  int32_t ParseRequested() const { return m_parse; }

  // The names in `text`, split at blanks outside double quotes.
  static std::vector<std::string> SplitNames(const std::string& text);
  // `name` as the box shows it: in double quotes when it holds a blank.
  static std::string QuoteName(const std::string& name);

 private:
  static UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
  // Checks (add false) or adds (add true) the names in the file name box, bare names taken in the
  // dialog's folder: kAllThere, kSomeMissing or kInvalidName.
  int32_t ProcessNames(HWND dialog, bool add);
  void SelectAll(HWND dialog);
  // After the list's selection wrote the box, names with blanks are quoted.
  void QuoteSelection(HWND dialog);
  bool OnCommand(HWND dialog, int id);

  cSourceIndex* m_index;
  int32_t m_parse = 1;
  cStr m_firstAdded;
};
