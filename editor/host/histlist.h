// History lists: the most recent texts entered in a combo box, newest first, each once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "str.h"

struct iOptionManager;

class cHistoryList {
 public:
  cHistoryList(uint32_t capacity, bool caseSensitive);
  virtual ~cHistoryList();
  cHistoryList(const cHistoryList&) = delete;
  cHistoryList& operator=(const cHistoryList&) = delete;

  cStr* GetAt(int i);
  cStr& GetAtChecked(int i);
  void GetText(cStr& out, int i);
  int GetCount() const;
  void Add(const cStr& text, int pos);
  void AddText(const char* text, int pos);
  void RemoveAt(int i);
  void FillList(HWND comboBox);
  void FillComboBox(HWND comboBox);
  void FillDlgItem(HWND dialog, int controlId, bool isListBox);
  bool AddFromWindow(HWND comboBox, int pos);
  bool AddFromDlgItem(HWND dialog, int controlId, bool isListBox, int pos);
  // The filled entries, newest first; and the list replaced by texts in that order (empty texts
  // and repeats dropped, at most the capacity kept).
  std::vector<std::string> Items() const;
  void Assign(const std::vector<std::string>& items);
  uint32_t Capacity() const { return m_capacity; }

 private:
  uint32_t m_capacity;
  cStr* m_entries;
  bool m_caseSensitive;
};

// The editor-wide history set: eight lists of ten entries compared without case, alive from the
// first use to the end of the process. Entry i of list n persists as the option
// ((n + 1) << 16) | (200 + i): section "HistoryTextFile" ... "HistoryProject", key "Item0" ...
// "Item9".
enum eEditorHistory {
  kHistoryTextFiles,
  kHistorySearchPatterns,
  kHistoryReplaceStrings,
  kHistoryCompareFiles,
  kHistoryFindFileNames,
  kHistoryFindDirectories,
  kHistoryProjectAddFiles,
  kHistoryProjects,
  kEditorHistoryCount
};
cHistoryList& EditorHistory(eEditorHistory list);
// The option id of entry `entry` of a list.
inline uint32_t HistoryOptionId(eEditorHistory list, int entry) {
  return (static_cast<uint32_t>(list + 1) << 16) | static_cast<uint32_t>(200 + entry);
}
// Registers the entries of lists with an option manager: the first four (the application's
// start-up), the find-in-files file names and directories, and the project files and projects.
void RegisterTextHistories(iOptionManager* options);
void RegisterFindHistories(iOptionManager* options);
void RegisterProjectHistories(iOptionManager* options);
