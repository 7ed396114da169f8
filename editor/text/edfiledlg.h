// The editor's file dialog for opening and saving: the common file dialog in its old style with
// the template "Load/Save Files" (132, or 133 with up to four check boxes), filter lists from the
// string table, a remembered custom filter and last file type, a wildcard typed as the name that
// chooses a file type or defines the custom one, name completion with the apostrophe key, and a
// file opened through the buffer commands while the dialog is still up.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <cstdint>
#include <string>
#include <vector>

class cEditBuffer;

namespace edfiledlg {

// The editor-wide settings of section "Text Editor": "OpenFileCustomFilter" (the last custom
// pattern, empty at first) and "OpenFileLastFilter" (the filter index last chosen, 1 at first).
std::string& CustomFilter();
int32_t& LastFilter();
void LoadOpenFilterSettings(const std::string& iniPath);
void SaveOpenFilterSettings(const std::string& iniPath);
// The editions present, as the edition library `crest` answers them (without the library both
// are): the C/C++ edition decides the custom pattern when none is remembered, and both decide the
// default filter list (125 C/C++ alone, 126 Java alone, 123 otherwise) and the languages the
// dialogs list. Tests set the answers (-1: ask the library again).
void SetEditions(int java, int cpp);
bool IsJavaEdition();
bool IsCppEdition();
UINT DefaultFileFilter();
// Puts this dialog in the buffer commands' open-dialog seam: the file history in the name box,
// the edition's filter list, the preset name shown.
void InstallOpenDialog();

// The index (from 1) of the first description/pattern pair of a filter (pairs separated by NULs,
// an empty string at the end) whose pattern list, its first 63 characters lower-cased, holds the
// pattern, its first 15 characters lower-cased; 0 when none does.
int FindFilterIndex(const char* pattern, const char* filter);

// Run flags of RunOpen.
constexpr uint32_t kRunOpenInDialog = 0x02;
constexpr uint32_t kRunIgnorePath = 0x80;
constexpr uint32_t kRunAddToHistory = 0x400;

}  // namespace edfiledlg

class cFileTypeDialog {
 public:
  // `history`: the names offered in the name box (not owned, may be null); string ids of the
  // initial name and the filter list, or 0; `title` null for "Open" / "Save As".
  cFileTypeDialog(bool open, std::vector<std::string>* history, UINT initialNameId, UINT filterId, const char* title,
                  UINT helpContext);
  ~cFileTypeDialog();
  cFileTypeDialog(const cFileTypeDialog&) = delete;
  cFileTypeDialog& operator=(const cFileTypeDialog&) = delete;

  void SetParentWindow(HWND parent) { m_ofn.hwndOwner = parent; }
  // Slot 0 to 3 with a text: the box shows it and the int follows the box. 0 for a bad slot.
  int AddCheckBox(int slot, const char* text, int32_t* value);
  void SetFlags(DWORD flags) { m_ofn.Flags = m_constructionFlags | flags; }
  // The text the name box shows when the dialog opens.
  void SetInitialName(const std::string& name) { m_initialName = name; }
  // The common dialog inside the application's modal state; IDOK or IDCANCEL.
  INT_PTR DoModal();

  // Open: 0 on OK (path and *opened, the buffer opened from inside the dialog or null, filled),
  // 0x80000008 when cancelled.
  int32_t RunOpen(std::string* path, cEditBuffer** opened, uint32_t runFlags);
  // Save: 1 when a path was chosen (or the given one differs from the default name), 0 when
  // cancelled.
  int RunSave(std::string* path, const std::string& defaultName);

  // The chosen file after OK.
  std::string ChosenPath() const { return m_file; }
  const OPENFILENAMEA& Record() const { return m_ofn; }

 private:
  struct sCheckBox {
    std::string text;
    int32_t* value = nullptr;
  };
  static UINT_PTR CALLBACK Hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  void OnInit(HWND dlg);
  void OnNameEdited(HWND dlg);
  bool OnOk(HWND dlg);
  bool CheckName(HWND dlg);
  bool OpenInDialog(HWND dlg, uint32_t flags);
  bool CompleteFileName(HWND dlg, std::string& text);
  void EndCompletion();
  void ReleaseOpened();
  bool HasCustomFilter() const { return m_ofn.lpstrCustomFilter && m_ofn.lpstrCustomFilter[0]; }

  OPENFILENAMEA m_ofn{};
  DWORD m_constructionFlags = 0;
  std::string m_title;
  std::vector<std::string>* m_history;
  std::string m_filter;  // NUL-separated
  sCheckBox m_boxes[4];
  bool m_hasBoxes = false;
  std::string m_initialName;
  char m_file[260] = {};
  char m_custom[96] = {};
  bool m_givenFile = false;
  bool m_running = false;
  bool m_addToHistory = false;
  bool m_completing = false;
  std::string m_workingPath;
  cEditBuffer* m_opened = nullptr;
  uint32_t m_runFlags = 0;
  HANDLE m_walk = nullptr;  // the completion's walk of the current directory
  std::string m_walkPrefix;
  HWND m_dlg = nullptr;
};
