// History lists: the most recent texts entered in a combo box, newest first, each once.
#pragma once

#include <windows.h>

#include <cstdint>

#include "str.h"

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

 private:
  uint32_t m_capacity;
  cStr* m_entries;
  bool m_caseSensitive;
};
