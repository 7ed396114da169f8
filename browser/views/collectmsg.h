// How the project entry commands reach the files a project view has selected: a query message
// the view answers, then the same message with a collector that the view hands each file.
#pragma once

#include "plugview.h"

struct iProjectEntry;

// What takes the selected files of a project view (the project commands' parse, unparse and
// delete-entry commands).
struct iFileCollector {
  virtual ~iFileCollector() = default;
  virtual void AddFile(iProjectEntry* item) = 0;
};

// Collects the selected files: without a collector (the query) a project view with a selection
// offers itself with priority 1; with one, the view hands it every selected file.
class cCollectFilesMsg : public cQueryMsg {
  QUILL_DECLARE_MSG_CLASS(cCollectFilesMsg)
 public:
  iFileCollector* collector = nullptr;
};

