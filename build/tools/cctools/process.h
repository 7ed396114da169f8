// Starting the host's compiler: an argument vector, an environment of its own, its output read
// line by line while it runs, and a stop when the caller cancels.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cctools {

struct ProcessRun {
  int exitCode = -1;
  bool started = false;
  bool cancelled = false;
  std::string error;  // why it could not be started
};

// Runs the host program `program` (its Windows name) with `argv` (argv[0] included) in the Windows
// folder `folder`, with exactly the variables of `environment` ("NAME=value"). Standard output and
// standard error are read together; each complete line goes to `line`. `cancelled` is polled while
// the program runs; when it answers true the program is ended.
ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& environment, const std::function<void(const std::string&)>& line,
                      const std::function<bool()>& cancelled);

}  // namespace cctools
