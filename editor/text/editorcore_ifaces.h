// The editor core's interfaces beyond those the editor library declares (quillids.h), as the
// editor bridge `liaison` and the application's requests call them: the buffer commands' opening
// by path text, the editor state's whole record, line servers, a buffer's source link and the
// editor requests. Each derives from the library's own interface, so that a caller can tell
// (dynamic_cast) whether a component offers it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "quillids.h"

// Interface ids of the editor core's objects handed to the bridge.
constexpr uint16_t kIidEditBufferLink = 20;
constexpr uint16_t kIidLineServer = 21;

// Open flags of the buffer commands, as far as the bridge passes them on.
constexpr uint32_t kOpenMayLoad = 0x001;
constexpr uint32_t kOpenSearchPath = 0x002;
constexpr uint32_t kOpenNewFile = 0x020;
constexpr uint32_t kOpenDebugSearch = 0x800;
constexpr uint32_t kOpenRemember = 0x400;

// The buffer commands' opening operations by path text (interface 32, after the library's own
// slots). Every
// path is an in/out text allocated with the application allocator (interface 27): an open may
// free it and hand back the buffer's full path in its place.
struct iBufferOpening : iBufferCommands {
  // Opens the buffer and sends the agent a go-to-location message (the line when not -1).
  virtual int32_t OpenInAgent(iUnknown* agent, char** path, uint32_t flags, int32_t line) = 0;
  // Opens the buffer and shows it in a source view; placement: seven words or null.
  virtual int32_t OpenAndShow(char** path, uint32_t flags, int32_t line, intptr_t* placement) = 0;
  // The core open; on success *buffer holds the buffer with one reference for the caller.
  virtual int32_t OpenBufferText(char** path, uint32_t flags, iUnknown** buffer) = 0;
};

// The editor state record with the fields the bridge reads and writes after those the library
// reads.
struct sEditorStateRecordFull : sEditorStateRecord {
  int32_t undoLimit;
  int32_t showDataTip;
  int32_t dataTipDelay;
};

// The editor state (interface 54) with its whole record.
struct iEditorStateRecord : iEditorState {
  virtual sEditorStateRecordFull* GetFullStateRecord() = 0;
};

// A line server (interface 21): read access to one buffer's lines, counted from 0.
struct iLineServer : iUnknown {
  virtual int32_t GetLine(int32_t index, const char** text) = 0;
  virtual int32_t GetLineCount(uint32_t* count) = 0;
  virtual int32_t GetMaxLineLength(uint32_t* length) = 0;
};

// An open buffer's link to the debugger's source module (interface 20 of a buffer).
struct iEditBufferLink : iUnknown {
  virtual int32_t UpdateSourceLink(iUnknown* link) = 0;
};

// The editor requests the application's requests (interface 4) are forwarded to.
struct iEditorRequests {
  virtual int32_t OpenLineServer(const char* path, intptr_t reserved, iLineServer** out) = 0;
  virtual int32_t GetCurrentFileName(char* buffer, int size) = 0;
  virtual int32_t SaveAllFiles(BOOL ask) = 0;

 protected:
  ~iEditorRequests() = default;
};
