// How the test driver reports a failure (a missing menu item, a message box nobody answered, a
// queue that never empties): test programs linking pfuser_driver get GoogleTest failures, a
// scripted session fails its run. Without a reporter the message goes to standard error.
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace pf::uidriver {

using FailureReporter = std::function<void(const std::string& message)>;
// Installs a reporter; answers the one it replaces.
FailureReporter SetFailureReporter(FailureReporter reporter);
void ReportFailure(const std::string& message);

// Collects a message with << and reports it at the end of the statement.
class Failure {
 public:
  Failure() = default;
  Failure(const Failure&) = delete;
  Failure& operator=(const Failure&) = delete;
  ~Failure() { ReportFailure(text_.str()); }
  template <typename T>
  Failure& operator<<(const T& v) {
    text_ << v;
    return *this;
  }

 private:
  std::ostringstream text_;
};

}  // namespace pf::uidriver
