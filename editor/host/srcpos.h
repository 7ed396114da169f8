// cDebugSourcePosition: a place in the editor's source text as the host debugger knows it: the
// editor's file and the module key of the host's debug information. Source windows ask it for
// their margin markers and run the debugger commands of their context menu through it; it works
// through the host record of the hosted mode.
#pragma once

#include <cstdint>
#include <functional>

#include "countptr.h"
#include "filespec.h"

namespace atrium {
struct sHostRecord;
}

// The key of a module in the host's debug information; module 0 is none.
struct sDebugModuleKey {
  uint16_t module = 0;
  uint16_t second = 0;
  uint32_t Packed() const { return static_cast<uint32_t>(module) | (static_cast<uint32_t>(second) << 16); }
};

class cDebugSourcePosition : public cCountedObject {
 public:
  // `record` null: the host record the bridge keeps (none standalone).
  explicit cDebugSourcePosition(const atrium::sHostRecord* record = nullptr);
  cDebugSourcePosition(const atrium::sHostRecord* record, sDebugModuleKey key);
  ~cDebugSourcePosition() override;

  virtual int32_t SetFile(const cFileSpec& spec);                                         // 4
  virtual int32_t SetJavaClass(const char* name);                                         // 5
  virtual int32_t GetFile(cFileSpec* out);                                                // 6
  virtual int32_t DoCommand(uint32_t id, int32_t line, const char* text, int32_t doIt);  // 7
  virtual int32_t Evaluate(const char* expression, intptr_t extra);                       // 8
  virtual int32_t GetExecMarker(int32_t line);                                            // 9
  virtual int32_t GetBreakpointMarker(int32_t line);                                      // 10
  virtual int32_t IsEmpty();                                                              // 11
  virtual void Clear();                                                                   // 12
  // A copy with one reference taken.
  virtual cDebugSourcePosition* Clone();                                                  // 13

  // While no program is debugged: the breakpoints kept for the file's lines 1 to `last` go to the
  // lines `to` gives them (from 1; the same line or 0 leaves one where it is). The breakpoints are
  // taken away first and set again afterwards, so that lines moving onto each other lose nothing.
  void MovePendingBreakpoints(const std::function<int32_t(int32_t)>& to, int32_t last);

  sDebugModuleKey Key() const { return m_key; }
  const cFileSpec& File() const { return m_file; }

 private:
  bool Debugging() const;
  bool Offline() const;
  int32_t LookUp(const char* name);

  sDebugModuleKey m_key;
  const atrium::sHostRecord* m_record;
  cFileSpec m_file;
};

// The same-file test of source positions: both show the same file when the file specifications
// their GetFile gives are equal (the same kind and, for a named kind, the same path ignoring
// letter case).
bool SameSourceFile(cDebugSourcePosition& a, cDebugSourcePosition& b);

// The host record the bridge keeps for the hosted mode (null standalone or without the bridge).
const atrium::sHostRecord* BridgeHostRecord();
