// The debugger source links of the hosted mode: the editor's buffers learn their margin markers
// and pass debugger commands through a link the host makes for each shown buffer, a debugger
// source position without a module key until the buffer connects it to its file.
#pragma once

#include <string>

#include "edmarkers.h"

class cDebugSourcePosition;
namespace atrium {
struct sHostRecord;
}

class cHostSourceLink final : public iSourceLink {
 public:
  // Takes over one reference of `position`.
  explicit cHostSourceLink(cDebugSourcePosition* position) : m_position(position) {}
  cHostSourceLink(const cHostSourceLink&) = delete;
  cHostSourceLink& operator=(const cHostSourceLink&) = delete;

  int32_t Request(int32_t command, int32_t line, const std::string& context, int32_t perform) override;
  // An empty text is no text (1).
  int32_t Evaluate(const std::string& text, int32_t line) override;
  int32_t ExecutionKind(int32_t line) override;
  int32_t BreakpointKind(int32_t line) override;
  // Releases the position and deletes the link.
  void Drop() override;
  // By name: a Java class key; otherwise the file's full path.
  int32_t Connect(const std::string& fileOrKey, bool byName) override;
  void MoveBreakpoints(const std::function<int32_t(int32_t)>& to, int32_t last) override;
  // The class that encloses the line in the project's parsed sources (see BrowserContextAt).
  std::string ContextAt(const std::string& file, int32_t line) override;

  cDebugSourcePosition* Position() const { return m_position; }

 private:
  ~cHostSourceLink() = default;
  cDebugSourcePosition* m_position;
};

// The name of the innermost class whose text holds line `line` (from 1) of `file`, as the
// current project's browser database knows it once a parse pass has brought it up to date; a
// Java class is named as the virtual machine names it (its package, a dot, nested classes after a
// '$'). Empty without a usable database, while another parse runs, or outside every class.
std::string BrowserContextAt(const std::string& file, int32_t line);

// A new, unconnected link over a source position of the host record (null: the one the bridge
// keeps), or null when none could be made.
iSourceLink* NewHostSourceLink(const atrium::sHostRecord* record = nullptr);
// The buffers shown in panes get their links from here (on) or from nowhere (off).
void InstallHostSourceLinks(bool on);
