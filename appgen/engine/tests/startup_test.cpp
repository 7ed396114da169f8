// The compiler settings' environment: sections, references and the forms of a line.
#include "sprout/startup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Feeds one settings text to ReadCompilerIniEnvironment with a stand-alone variable lookup, and
// checks which lines yield name and value pairs, in which order, and how the references in them
// expand.
TEST(SproutCompilerIni, EnvironmentSectionWithReferences) {
  const std::map<std::string, std::string> env = {{"ROOT", "D:\\QN"}, {"PATH", "C:\\BIN;%OTHER%C:\\DOS"}};
  auto lookup = [&](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  const char raw[] =
      "[Version]\r\n"
      "lib=not this\r\n"
      "  [environment]  \r\n"
      "; a comment\r\n"
      "\r\n"
      "include = %root%\\INCLUDE;%@P%\\..\\INC   \r\n"
      "Path=%PATH%;%UNKNOWN%X\r\n"
      "no equals sign\r\n"
      "Lib=a\0b\r\n"
      "unfinished=50%\n"
      "[Tools]\r\n"
      "tmp=C:\\TMP\r\n"
      "[ENVIRONMENT]\n"
      "last=1\x1a"
      "after=never\r\n";
  // The explicit length keeps the NUL inside the Lib line; a plain conversion from the array would
  // stop there.
  const std::string ini(raw, sizeof raw - 1);
  const auto got = sprout::ReadCompilerIniEnvironment(ini, "C:\\QN\\BIN", lookup);
  // %PATH% brings in %OTHER%, which the lookup does not know, so it vanishes and leaves
  // C:\BIN;C:\DOS.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"INCLUDE", "D:\\QN\\INCLUDE;C:\\QN\\BIN\\..\\INC"},
      {"PATH", "C:\\BIN;C:\\DOS;X"},
      {"LIB", "ab"},
      {"UNFINISHED", "50%"},
      {"LAST", "1"},
  };
  EXPECT_EQ(got, want);
}

}  // namespace
