// The pending edits of one source file of a script document, and the pass that applies them: the
// text of each changed object replaces its old span, new objects are appended at the end, removed
// spans go, and everything else is copied byte for byte while the spans of unchanged objects move
// to where their text now lies.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tagbook/tagbook.h"

namespace atelier {

enum ScriptEditKind { EDIT_REPLACE = 0, EDIT_DELETE = 1, EDIT_MOVERECORD = 2, EDIT_MOVE = 3 };

constexpr uint32_t kNoText = 0x7FFFFFFF;
// What a write function answers for an object that wrote nothing: its old text stays.
constexpr HRESULT kNothingWritten = 0x00070000;

struct SCRIPTEDIT {
  uint32_t nStart = kNoText;
  uint32_t nEnd = kNoText;
  int nKind = EDIT_REPLACE;
  void* pObject = nullptr;  // a symbol, a resource item, or the record list of EDIT_MOVERECORD
  int nFlag = 0;            // 0 symbol, 1 item; for EDIT_MOVERECORD the record's 1-based position
};

// The messages the pass shows.
constexpr UINT IDS_SCRIPT_OPEN_ELSEWHERE = 538;

class CScriptEditList {
 public:
  // What an object learns of its new place, done only once the file was replaced.
  using Commits = std::vector<std::function<void()>>;
  // Writes an object's new text at the end of `out` (what it learns goes to `commits`).
  using WriteFn = std::function<HRESULT(std::string& out, void* object, int flag, Commits& commits)>;
  // Tells an object that its unchanged text now starts at `newStart`.
  using MoveFn = std::function<HRESULT(uint32_t newStart, void* object, int flag)>;
  // Shows message 538 for the file.
  using ReportFn = std::function<void(UINT id, const std::string& file)>;

  void AddReplace(uint32_t start, uint32_t end, void* object, int flag);
  void AddDelete(uint32_t start, uint32_t end);
  void AddRecordMove(uint32_t start, uint32_t end, RE_IRecordList* records, int position);
  void AddMove(uint32_t start, uint32_t end, void* object, int flag);

  // Applies the list to the file: 0; 0x80070002 when it is open elsewhere (538 shown),
  // 0x80070003 when it no longer exists, 0x80004005 on other failures, or the write function's
  // failure. The file is replaced only after the whole new text is ready, and the objects learn
  // their new spans only then.
  HRESULT Apply(const std::string& fileName, const WriteFn& write, const MoveFn& move, const ReportFn& report);

  const std::vector<SCRIPTEDIT>& Records() const { return records_; }
  bool Changed() const { return changed_; }

 private:
  void Insert(const SCRIPTEDIT& edit);

  std::vector<SCRIPTEDIT> records_;  // placed by start (equal starts in insertion order), then unplaced
  size_t placed_ = 0;
  bool changed_ = false;
};

}  // namespace atelier
