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

class cFontDesc;

// What the editor state's language walk calls for each language: its name and its number.
struct iLanguageCallback {
  virtual void Language(const char* name, int32_t* number) = 0;

 protected:
  ~iLanguageCallback() = default;
};

// The editor state (interface 54) with its whole record.
struct iEditorStateRecord : iEditorState {
  virtual sEditorStateRecordFull* GetFullStateRecord() = 0;
};

// The editor state's settings operations beyond its record, for the options pages, the panes and
// the bridge. Texts handed out stay valid until the next call of the same operation; a text filled
// in takes at most `size` characters with its terminator, and is left empty when it does not fit.
struct iEditorStateSettings : iEditorStateRecord {
  // Every edit pane takes the record's horizontal scroll-bar setting.
  virtual void RefreshPanes() = 0;
  // The record takes the font; the panes show it at once.
  virtual int32_t SetTextFont(const cFontDesc* font) = 0;
  // The custom keywords, words separated by blanks.
  virtual const char* GetCustomKeywords() = 0;
  virtual void SetCustomKeywords(const char* text) = 0;
  // The custom keywords one by one: the first (null while there are none), then each next one
  // (null after the last).
  virtual const char* GetCustomKeywordList() = 0;
  virtual const char* NextInList(const char* position) = 0;
  // The find switches and the text to start a search with: the last search text when it starts
  // with a printable character, else the newest entry of the pattern history, else empty.
  virtual void GetFindSettings(int32_t* ignoreCase, int32_t* wholeWord, int32_t* patternMatching, char* text,
                               int size) = 0;
  // Stores the switches and the pattern; the next search goes forward.
  virtual void SetFindSettings(int32_t ignoreCase, int32_t wholeWord, int32_t patternMatching, const char* text) = 0;
  // While an edit pane has the focus, its block or the word at its cursor (at most 256
  // characters); else null.
  virtual const char* GetWordAtCursor() = 0;
  // The backup settings; the directory (null: not wanted) ends with a backslash.
  virtual void GetBackupSettings(int32_t* onSave, int32_t* method, char* directory, int size) = 0;
  virtual void SetBackupSettings(int32_t onSave, int32_t method, const char* directory) = 0;
  virtual void GetAutosaveSettings(int32_t* enabled, int32_t* type, uint16_t* count) = 0;
  virtual void SetAutosaveSettings(int32_t enabled, int32_t type, uint16_t count) = 0;
  // Calls back for each language in the order the options offer them, "None" last.
  virtual void EnumLanguages(iLanguageCallback* callback) = 0;
  virtual const char* GetHelpFiles() = 0;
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
  // The main program's debug state: 0 none, 1 a Java session, 2 a native one.
  virtual int32_t SetDebugState(int32_t state) = 0;
  virtual int32_t GetCurrentFileName(char* buffer, int size) = 0;
  virtual int32_t SaveAllFiles(BOOL ask) = 0;
  // The buffers whose debugger source link is out of date make it again.
  virtual int32_t RefreshSourceLinks() = 0;

 protected:
  ~iEditorRequests() = default;
};
