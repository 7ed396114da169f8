// Test helpers for the platform layer and the system: temporary host trees and their Windows names.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace pftest {

// A fresh host folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& host() const { return host_; }
  // Host path of a name inside the folder ("a/b.txt").
  std::string host(const std::string& rel) const { return host_ + "/" + rel; }
  // Windows form of the folder, or of a name inside it ("a\\b.txt").
  std::string win(const std::string& rel = "") const;

  // Writes a file (creating folders on the way); answers its host path.
  std::string write(const std::string& rel, const std::string& content) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  void mkdir(const std::string& rel) const;

 private:
  std::string host_;
};

// Host folder of this test program's private tree: the drive C:, the current directory, and the
// folders below (see testmain.cpp).
const std::string& Tree();
// Host folder of this test program's private layer home ($PF_HOME, inside the tree).
const std::string& LayerHome();
// The drive table every test program starts with (PF_DRIVES): C: is the private tree, Z: the host's
// whole tree for reading. A test that maps drives of its own builds on this, and puts it back.
std::string TestDrives();

// Path of the running test program's folder (where built modules and helper programs are).
std::string ProgramDir();

// Host folder for the screenshots a test takes (made when missing): `name` under the folder the
// developer gives in PF_TEST_SNAPSHOTS to keep them, else inside the test's own tree (gone with it).
// Never the build folder or the program folder.
std::string SnapshotDir(const std::string& name);

// Compares a transcript with the kept one at goldenPath line by line and fails the running test at
// the first difference, showing both lines and the whole transcript. With PF_UPDATE_GOLDEN=1 in the
// environment the transcript is kept as the new golden instead.
void ExpectGolden(const std::string& got, const std::string& goldenPath);
// Whether the run keeps new golden files instead of comparing (PF_UPDATE_GOLDEN=1, the one switch
// of every golden comparison).
bool UpdatingGoldens();

// Waits for an event another thread or process brings about: checks `done` every few
// milliseconds (running `between` before each check, such as a message loop's dispatch) until it
// holds or `seconds` of real time passed; answers whether it came. The bound only keeps a broken
// program from hanging the test, so it is generous: a loaded machine may take long.
bool WaitUntil(const std::function<bool()>& done, int seconds = 120, const std::function<void()>& between = {});

// Starting host programs. A program is started with an argument vector, never through a shell:
// no argument is split, quoted or expanded against the file system.
struct RunOptions {
  std::string in{};               // host file read as the standard input (empty: /dev/null)
  std::string out{};              // host file the standard output goes to (empty: kept in RunResult::out)
  enum Err { kDiscard, kWithOut, kKeep, kFile } err = kDiscard;  // standard error: dropped, with the
                                  // output, the test's own, or into errFile
  std::string errFile{};
  std::string cwd{};              // host folder to start in (empty: the test's current folder)
  std::vector<std::string> env{}; // "NAME=value" set (or "NAME" removed) over the test's environment
  int timeoutSeconds = 600;       // killed after this long (a failure, not a hang)
};
struct RunResult {
  int code = -1;    // exit status; -1 when it was killed by a signal or could not start
  int signal = 0;   // the signal that ended it
  std::string out;  // the standard output (when not sent to a file)
  bool ok() const { return code == 0; }
};
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});
// An argument vector written as one line: words split at blanks, a quoted part ('...' or "...")
// kept as it is. Nothing is expanded: no variables, no wildcards.
std::vector<std::string> Words(const std::string& line);
// Whether a program of that name is on the PATH (or the path names an executable file).
bool HaveTool(const std::string& name);
// The system's Python (else the one on PATH) that can import `module`, or "" when none can (the
// caller's oracle test then says it was skipped).
std::string PythonWith(const std::string& module);
// Removes a host file or folder with everything in it (no error when it is not there).
void RemoveTree(const std::string& hostPath);

// For a case that ends what the program's other cases share (the one started main window, a loaded
// module, a process-wide hook): runs the running case again, alone, in a fresh process of this
// test program, checks that it passed (its output is shown when it did not) and answers true; in
// that fresh process it answers false and the case goes on itself. So the case may come in any
// place of a shuffled order. Call it first in the case's body:
//   if (pftest::RanInAFreshProcess()) return;
bool RanInAFreshProcess();

}  // namespace pftest
