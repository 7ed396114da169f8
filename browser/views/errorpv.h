// The error list ("Errors"): the editor's message list row for row. Rows follow the list
// incrementally -- entries dropped from the front go from the top and appended ones are added at
// the end in the same update, and the list follows the newest row only when it showed the last
// one -- and a double click on a row goes to the entry's place (its file at its line, its text in
// the source view's status).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "plugview.h"
#include "quillids.h"

class cStatusAccessory;

class ErrorPV final : public PlugView {
 public:
  // The view answers this id with itself.
  static constexpr uint16_t kIidErrorView = 16;
  ErrorPV() = default;
  ~ErrorPV() override;

  int32_t QueryInterface(uint16_t id, void** out) override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int CreateNormal(HWND parent) override;
  int QueryActivate() override { return 1; }
  // A full reload (the frame attaching the view) connects to the message list.
  void Refresh(int full) override { Reload(full != 0); }
  void SetStatusAccessory(cStatusAccessory* accessory) override;
  void OnFirstConnect() override;

  void Reload(bool full);
  // Sends the row's entry to be shown (a double click on the row, or Enter).
  void OpenRow(int row);
  void GotoCurrent();
  int OnListChanged(cAgentMessage* msg);

  HWND List() const { return m_list; }
  int RowCount() const;

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Appends rows [from, to) of the message list, widening the horizontal extent to the widest.
  void AppendRows(uint32_t from, uint32_t to);
  void CopyStatusTexts();
  std::string RowText(uint32_t row);

  iMessages* m_messages = nullptr;  // counted once connected
  uint16_t m_maxWidth = 0;
  HWND m_own = nullptr;
  HWND m_list = nullptr;
};

// Makes sure the "Errors" descriptor is part of the program (it registers itself).
void LinkErrorView();
