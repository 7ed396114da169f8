// rehost's window session: the plug-in's document made through its OLE server as the shell makes
// it, opened in a frame window of its own with the editor's view, and worked by an action script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowSessionOptions {
  uint8_t clsid[16] = {};
  std::string platform = "32";  // 16, 32 or ext
  std::string name = "100";
  std::string type = "RCDATA";
  std::string memflags;
  bool haveBytes = false;       // without bytes the editor is handed a new, empty resource
  std::vector<uint8_t> bytes;
  std::string script;           // the action script's path
};

// Starts OLE and the class library's application object, before the plug-in registers its
// server; false when OLE did not start.
bool PrepareWindowSession();

// Runs the action script against the editor's window; prints each line ("> LINE") and what it
// shows on standard output. Answers 0, or 1 when a line failed (the run stops there).
int RunWindowSession(const WindowSessionOptions& options);
