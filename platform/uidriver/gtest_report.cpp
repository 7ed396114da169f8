// The test driver's failures as GoogleTest failures of the running test. This object is linked
// into every test program that links pfuser_driver, and installs itself before main.
#include <gtest/gtest.h>

#include "pfi/uidriver_report.h"

namespace {

const bool g_gtestReporterInstalled = [] {
  pf::uidriver::SetFailureReporter([](const std::string& message) { ADD_FAILURE() << message; });
  return true;
}();

}  // namespace
