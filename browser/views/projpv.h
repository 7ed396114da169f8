// The project view ("Project"): the browser database's source files, one row per file, named
// relative to the base directory, with a picture of whether the file is parsed (a page with a
// check mark) or not (a page with a cross). Selecting a row tells the frame (cFileRowMsg, mode 0),
// a double click chooses the file (mode 1: the frame's source view shows its first line; a view
// without such a frame opens the file in a text window), and a reload reports the first file
// (mode 2). The project commands collect the selected files through cCollectFilesMsg.
#pragma once

#include <cstdint>

#include "brentities.h"
#include "collectmsg.h"
#include "outlnpv.h"

// A file row's item for the frame: `mode` 0 selected, 1 chosen, 2 the list reloaded.
class cFileRowMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cFileRowMsg)
 public:
  iProjectEntry* item = nullptr;
  int32_t mode = 0;
};

class ProjPV final : public OutlinePV, public cOutlinePVLevel {
 public:
  ProjPV();
  ~ProjPV() override;

  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int CreateNormal(HWND parent) override;
  // A full reload (the frame attaching the view) makes the view's own level the list's root.
  void Refresh(int full) override { Reload(full); }
  void Reload(int full);

  // ---- the level: one row per file ----
  void GetDisplayText(const sOutlineRowPos* pos, int width, cStr* text) override;
  void GetRowText(const sOutlineRowPos* pos, cStr* text, int ignored) override;
  void DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) override;
  void RowClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point) override;
  void RowDoubleClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point) override;
  void OnEnterKey() override;

  int RowCount() { return cOutlinePVLevel::GetRowCount(); }
  // The row's text: the file relative to the base directory, "<unnamed>" for a file without a
  // spec, "?invalid row" for a row without a file.
  void RowText(int row, cStr* text);
  // 100 for a parsed file, 101 for one that is not (or a row without a file).
  int RowBitmapId(int row);
  // Sends the row's file with the mode (nothing for a row without a file).
  void SendRow(int row, int32_t mode);

  // The database began to change (phase 1): the view empties itself and reloads at the end,
  // selecting the row it showed again.
  int32_t OnChangeBegin(iUnknown* subject, int32_t phase) override;
  int32_t OnChangeEnd() override;

  int OnCollectFiles(cAgentMessage* msg);

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  // The row's file with a reference added, or null.
  iProjectEntry* ItemAt(int row);
  void ClearFiles();

  iEntityList* m_files = nullptr;
  HBITMAP m_parsed = nullptr;
  HBITMAP m_unparsed = nullptr;
  int m_restoreRow = 0;
};

// Makes sure the "Project" descriptor is part of the program (it registers itself).
void LinkProjectView();
