// Stand-in for the class browser's drag data until its views are built: what a drop target asks
// of the data being dragged: which formats it offers (0 an object, 2 a file, 3 a source position,
// 5 an object with a source location), the file's path, the source position's file and line and
// the object of a format.
#pragma once

#include "quillids.h"
#include "str.h"

enum : uint16_t { kIidDragDataStandin = 64 };
enum : int { kDragFormatObject = 0, kDragFormatFile = 2, kDragFormatSourcePosition = 3, kDragFormatLocated = 5 };

struct iDragData : iUnknown {
  virtual BOOL HasFormat(int format) = 0;
  // The dragged file's path; false when the data holds none.
  virtual BOOL GetFilePath(cStr* out) = 0;
  // The object of a format with a reference added, or null.
  virtual iUnknown* GetObject(int format) = 0;
  // Whether the object of format 5 can name its source location (a missing object counts too).
  virtual BOOL HasSourceLocation() = 0;
  // The source position of format 3: its file (a named file) and line; false when there is none.
  virtual BOOL GetSourcePosition(cStr* /*file*/, int32_t* /*line*/) { return FALSE; }
};
