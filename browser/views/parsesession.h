// One parse run of the browser database: while it lasts the environment's mode word carries the
// parse bit (1), the status pane shows "Parsing" and the parser's messages go to the message
// window; its end lists "Parse Completed" (a whole-project parse) or "Parse Cancelled" (the
// user's cancel), clears the status pane and the cancel flag and lets the views rebuild.
// A run lives on its caller's stack for one parse request.
#pragma once

#include <cstdint>
#include <functional>

class cSourceIndex;
struct iHostServices;
struct iMessages;
struct iProjectEntry;

class cParseSession {
 public:
  explicit cParseSession(cSourceIndex* index);
  ~cParseSession();
  cParseSession(const cParseSession&) = delete;
  cParseSession& operator=(const cParseSession&) = delete;

  // Every file of the database whose parse information is not current: 1 when parsed, 0 when
  // another run is parsing (nothing is done) or the parse failed.
  int ParseProject();
  // One file: 1 when parsed, 0 refused (another run parses) or failed.
  int ParseFile(iProjectEntry* entry);
  // Other parse work of the database inside the run (`project`: it parses the whole project);
  // false when another run is parsing (the work is not done).
  bool Run(const std::function<void()>& work, bool project);
  // Whether the environment's mode word says that a parse of another run is going on.
  bool OtherRunParses() const;

 private:
  void Begin();

  cSourceIndex* m_index;
  int m_begun = 0;
  int m_savedHold = 0;
  iHostServices* m_host = nullptr;
  iMessages* m_messages = nullptr;
  int m_savedSignalMode = 0;
  int m_projectParsed = 0;
};

// The cancel flag of a running parse (the editor's yield object's first word): set by the user's
// cancel, read by the bulk parse before each file, cleared when the run ends.
bool ParseCancelRequested();
void RequestParseCancel();
