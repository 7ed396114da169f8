// The edit buffers and the line marker service (application interface 62): the file spec of a
// buffer -- a file (kind 1), an untitled buffer ("Untitled-N", kind 2) or a member buffer (kind
// 3) -- and the edits, saves and ends of buffers reported to the markers of their files, so that
// bookmarks and listed errors stay on their lines.
#pragma once

#include <cstdint>

#include "filespec.h"
#include "linemarks.h"

class cEditBuffer;

namespace edbufspec {

// The application object's line marker service; outside an application object (the editor's
// own tests) the library's own one. Not counted: it lives as long as its owner.
iLineMarkerService* Markers();

// The file spec of an edit buffer (an untitled buffer keeps its "Untitled-N" while it lives; once
// it has a file name its markers move to that name).
cFileSpec SpecOf(cEditBuffer& buffer);
// The buffer of a file spec that is open now, or null.
cEditBuffer* FindOpenBuffer(const cFileSpec& spec);

// What the buffers report: lines inserted before `at`, lines removed from `at` on (their markers
// move to the line before), a save (markers take the current line as the saved one), the
// buffer's end (markers go back to the lines of the last save).
void LinesInserted(cEditBuffer& buffer, uint32_t at, uint32_t count);
void LinesRemoved(cEditBuffer& buffer, uint32_t at, uint32_t count);
void BufferSaved(cEditBuffer& buffer);
void BufferDestroyed(cEditBuffer& buffer);

}  // namespace edbufspec
