// The host the librarian and the import-library maker share (see tool_host.h).
#include "tool_host.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "lib_writer.h"

namespace omf {

ToolHost* ToolHost::current_ = nullptr;

// The allocator's handler: the message, then null with status 1, which the reader answers as the
// end of the run. The mode outlives the run; outside a run the allocator's own message serves.
int ToolHost::OutOfMemory() {
  if (!current_) return MEM_FAIL_MESSAGE;
  current_->Report("Out of memory", eMsgError);
  return MEM_FAIL_EXIT;
}

void ToolHost::Report(const std::string& text, tToolMsgType type) {
  std::string cut = text.substr(0, 512);
  tToolMsg msg{TOOL_MSG_VERSION, cut.data(), type, const_cast<char*>(ReportFile().c_str()), -1, -1, 0};
  io_.Message(msg);
}

void ToolHost::Activity(const char* activity) {
  std::string what = activity, copyright = "Copyright (C) Vantorixland Corporation. All rights reserved.";
  io_.Activity(tToolData{what.data(), title_.data(), copyright.data(), 60});
}

pf::Status ToolHost::CheckBreak() {
  if (io_.BreakRaised() || *omf_kept_consistency_failure()) return RunEndError(1);
  return {};
}

int ToolHost::Run(int argc, char** argv) {
  ToolHost* outer = current_;
  current_ = this;
  // A run inside another one keeps its failures with the outer run's.
  const bool keeping = io_.InProcess() && !outer;
  if (keeping) omf_keep_consistency_failures(true);
  mem_start();
  mem_set_failure(MEM_FAIL_HANDLER, OutOfMemory);
  io_.CmdLine(argc, argv);
  reader_.AppendArguments(argc, argv);
  pf::Status done = Body();
  Cleanup();
  state_.reset();
  reader_.CloseResponseFile();
  int result = 0;
  if (const char* failure = omf_kept_consistency_failure(); *failure) {
    // The tools' own bookkeeping failed: whatever the run answered, it ends as the console
    // program would, with the check's text.
    tToolMsg msg{TOOL_MSG_VERSION, const_cast<char*>(failure), eMsgFatalError, nullptr, -1, -1, 0};
    io_.Message(msg);
    result = kInternalErrorStatus;
  } else if (!done) {
    const pf::Error& error = done.error();
    if (error.message.empty()) {
      result = error.code;
    } else {
      Report(error.message, eMsgError);
      result = 1;
    }
  }
  if (keeping) omf_keep_consistency_failures(false);
  current_ = outer;
  return result;
}

void ToolHost::Cleanup() {
  if (outFd_ >= 0) {
    _close(outFd_);
    outFd_ = -1;
  }
  if (!outTemp_.empty()) {
    _unlink(outTemp_.c_str());
    outTemp_.clear();
  }
}

pf::Result<int> ToolHost::SkipBlanks() {
  for (;;) {
    int c;
    OMF_TRY_SET(c, Next());
    if (c == ' ' || c == '\t') continue;
    if (c == '&' && ampersandJoins_) {
      int d;
      OMF_TRY_SET(d, Next());
      if (d == '\n') continue;
      Unget(d);
      return c;
    }
    if (c == '/') {
      // A host path is a name, handed on with its "/"; anything else after "/" is a switch.
      bool hostPath;
      OMF_TRY_SET(hostPath, reader_.HostPathAhead());
      if (hostPath) return c;
      PF_TRY(ReadSwitch());
      continue;
    }
    if (c == '@') {
      std::string name;
      OMF_TRY_SET(name, ReadPath());
      PF_TRY(reader_.OpenResponseFile(name));
      continue;
    }
    return c;
  }
}

pf::Result<std::string> ToolHost::ReadLibraryName(const char* prompt, const char* missing) {
  reader_.SetPrompt(prompt);
  int c;
  do {
    OMF_TRY_SET(c, SkipBlanks());
  } while (c == '\n');
  Unget(c);
  std::string name;
  OMF_TRY_SET(name, ReadPath());
  if (name.empty()) return FatalError(missing);
  return DefaultExt(name, "lib");
}

pf::Status ToolHost::WriteNewLibrary(const std::string& out, const std::string& shownName) {
  // The new library always goes to a fresh file beside its target first, so that a failed run
  // never leaves a partial library under its name.
  outFd_ = CreateUniqueBeside(out, Stem(out), ".tmp", outTemp_);
  if (outFd_ < 0) return ErrnoError(Format(600, "unable to create '%s'", shownName.c_str()), errno);
  return WriteLibrary(*state_, outFd_, out, [this] { return !io_.BreakRaised(); });
}

pf::Status ToolHost::ReplaceByNewLibrary(const std::string& out) {
  if (!ReplaceFile(outTemp_, out))
    return ErrnoError(Format(600, "trying to rename '%s' to '%s'", outTemp_.c_str(), out.c_str()), errno);
  outTemp_.clear();
  return {};
}

}  // namespace omf
