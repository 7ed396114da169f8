// FIXME: stand-in of the go-to-location command message (the command a source view takes to show
// a place of a file) until the window set's agent and the source views are built and carry it:
// the editor's buffer commands send it to the agent of a view they opened a file for, and the
// stand-in source view (srcview_standin.h) puts its caret on the location's line.
#pragma once

#include "plugview.h"
#include "srcloc.h"

class cGotoLocationMsg : public cCommandMsg {
  QUILL_DECLARE_MSG_CLASS(cGotoLocationMsg)
 public:
  const cSrcLocation* location = nullptr;
};
