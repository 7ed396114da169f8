// Buffers shared by file and the line server (interface 21) that readers outside the editor,
// chiefly the bridge's file server, use to read a file line by line as the editor holds it,
// unsaved edits included. A buffer opened for a reader stays loaded while a server holds it.
#pragma once

#include <functional>
#include <string>

#include "edbuffer.h"
#include "editorcore_ifaces.h"

namespace linesrv {

// The open buffer of a file (full path, compared without regard to case), or null.
cEditBuffer* FindBuffer(const std::string& path);
// The buffer of a file, loaded when it is not open yet; null when it cannot be read. The caller
// holds one reference.
cEditBuffer* OpenBuffer(const std::string& path);
// Adds or drops a reference; the last one closes the buffer.
void AddRefBuffer(cEditBuffer* buffer);
// An empty buffer for a file that does not exist yet, with one reference; null when the name
// cannot be made a full path.
cEditBuffer* CreateBuffer(const std::string& path);
uint32_t ReferenceCount(cEditBuffer* buffer);
// Gives the buffer another file name (made a full path): a shared buffer is found under the new
// name from then on, with its references and hold. False when the name cannot be made a full path
// or another shared buffer has it.
bool RenameBuffer(cEditBuffer* buffer, const std::string& path);
// Makes a buffer that has a file name but is open without being shared (an untitled text just
// saved under a name) the shared buffer of its file, without references yet: its users take them.
// False when it is shared already, has no file name, or another shared buffer has the name.
bool ShareBuffer(cEditBuffer* buffer);
// A held buffer keeps one reference of its own: it stays open when every user has gone.
void Hold(cEditBuffer* buffer);
bool IsHeld(cEditBuffer* buffer);
// Drops the hold (closing the buffer when nobody else uses it).
void Unhold(cEditBuffer* buffer);
// Drops every hold: the buffers only a hold kept open close (as the editor ends).
void UnholdAll();
void ReleaseBuffer(cEditBuffer* buffer);
// Drops a reference but keeps the buffer open even when it was the last one; it closes when a
// reference taken later goes again.
void ReleaseKeepOpen(cEditBuffer* buffer);
int OpenBufferCount();
// Called with a buffer just loaded for a reader or made for a new file, and with one about to be
// closed.
void SetBufferHooks(std::function<void(cEditBuffer*)> loaded, std::function<void(cEditBuffer*)> closing);
// Every shared buffer.
void ForEachShared(const std::function<void(cEditBuffer*)>& fn);

// The application's file-lock table (interface 43): whether another part of the editor library
// holds a file locked, and taking or giving up a lock of one. Without the table nothing is locked
// and a lock is refused.
bool IsFileLocked(const std::string& path);
bool LockFile(const std::string& path, bool lock);

// A line server over the file's buffer with one reference for the caller: kQuillOk, or
// kQuillFailed (no server) when the file cannot be found or loaded.
int32_t OpenLineServer(const char* path, iLineServer** out);

}  // namespace linesrv
