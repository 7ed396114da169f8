// The environment functions: size rules, names without case, and agreement with the host's getenv.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <windows.h>

#include "environment_internal.h"

namespace {

class Env : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* n : {"PFT_A", "PFT_B", "PFT_EMPTY", "PFT_Mixed", "PFT_MIXED", "pft_mixed", "PFT_LATIN", "PFT_PUT"})
      unsetenv(n);
  }
};

TEST_F(Env, GetVariableAnswersLengthOrNeededSize) {
  ASSERT_TRUE(SetEnvironmentVariableA("PFT_A", "abc"));
  struct Case {
    DWORD size;
    DWORD answer;
    const char* content;  // null: buffer must stay untouched
  } cases[] = {{0, 4, nullptr}, {3, 4, nullptr}, {4, 3, "abc"}, {64, 3, "abc"}};
  for (const Case& c : cases) {
    char buf[64];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetEnvironmentVariableA("PFT_A", buf, c.size), c.answer) << c.size;
    if (c.content) {
      EXPECT_STREQ(buf, c.content);
    } else {
      EXPECT_EQ(buf[0], 'x');
    }
  }
  EXPECT_EQ(GetEnvironmentVariableA("PFT_A", nullptr, 0), 4u);

  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableA("PFT_NOT_THERE", nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

  // An empty value answers 0 too, but without the not-found error.
  ASSERT_TRUE(SetEnvironmentVariableA("PFT_EMPTY", ""));
  char buf[8] = "x";
  SetLastError(1234);
  EXPECT_EQ(GetEnvironmentVariableA("PFT_EMPTY", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_STREQ(buf, "");
}

TEST_F(Env, NamesMatchWithoutCaseExactFirst) {
  setenv("PFT_Mixed", "one", 1);
  char buf[32];
  EXPECT_EQ(GetEnvironmentVariableA("pft_MIXED", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "one");

  // Setting through another case changes the existing variable instead of adding a second one.
  ASSERT_TRUE(SetEnvironmentVariableA("PFT_MIXED", "two"));
  EXPECT_STREQ(getenv("PFT_Mixed"), "two");
  EXPECT_EQ(getenv("PFT_MIXED"), nullptr);

  // With two host variables differing in case, the exact name wins.
  setenv("pft_mixed", "lower", 1);
  GetEnvironmentVariableA("pft_mixed", buf, sizeof buf);
  EXPECT_STREQ(buf, "lower");
  GetEnvironmentVariableA("PFT_Mixed", buf, sizeof buf);
  EXPECT_STREQ(buf, "two");

  // Removing removes every spelling, so the name is gone for the platform's rules.
  ASSERT_TRUE(SetEnvironmentVariableA("PFT_MIXED", nullptr));
  EXPECT_EQ(getenv("PFT_Mixed"), nullptr);
  EXPECT_EQ(getenv("pft_mixed"), nullptr);
  EXPECT_EQ(GetEnvironmentVariableA("PFT_MIXED", buf, sizeof buf), 0u);
}

TEST_F(Env, LayerAndGetenvAgreeBothWays) {
  ASSERT_TRUE(SetEnvironmentVariableA("PFT_A", "from layer"));
  EXPECT_STREQ(getenv("PFT_A"), "from layer");

  setenv("PFT_B", "from host", 1);
  char buf[32];
  EXPECT_EQ(GetEnvironmentVariableA("PFT_B", buf, sizeof buf), 9u);
  EXPECT_STREQ(buf, "from host");

  EXPECT_EQ(_putenv("PFT_PUT=put value"), 0);
  EXPECT_STREQ(getenv("PFT_PUT"), "put value");
  EXPECT_EQ(GetEnvironmentVariableA("PFT_PUT", buf, sizeof buf), 9u);
  EXPECT_EQ(_putenv("PFT_PUT="), 0);
  EXPECT_EQ(getenv("PFT_PUT"), nullptr);

  unsetenv("PFT_B");
  EXPECT_EQ(GetEnvironmentVariableA("PFT_B", buf, sizeof buf), 0u);

  // Texts are Windows-1252 at the API and UTF-8 on the host.
  ASSERT_TRUE(SetEnvironmentVariableA("PFT_LATIN", "caf\xE9"));
  EXPECT_STREQ(getenv("PFT_LATIN"), "caf\xC3\xA9");
  EXPECT_EQ(GetEnvironmentVariableA("PFT_LATIN", buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "caf\xE9");
}

TEST_F(Env, BadNamesAndTextsAreRefused) {
  for (const char* name : {"", "A=B", "=C:"}) {
    SetLastError(0);
    EXPECT_FALSE(SetEnvironmentVariableA(name, "x")) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << name;
  }
  EXPECT_FALSE(SetEnvironmentVariableA(nullptr, "x"));
  EXPECT_EQ(GetEnvironmentVariableA(nullptr, nullptr, 0), 0u);
  for (const char* text : {"NOEQUALS", "=value", ""}) EXPECT_EQ(_putenv(text), -1) << text;
  EXPECT_EQ(_putenv(nullptr), -1);
}

TEST_F(Env, StringsBlockIsSortedWithoutCaseAndDoubleTerminated) {
  SetEnvironmentVariableA("PFT_B", "2");
  setenv("pft_a", "1", 1);
  LPCH block = GetEnvironmentStringsA();
  ASSERT_NE(block, nullptr);
  std::vector<std::string> entries;
  const char* p = block;
  for (; *p; p += strlen(p) + 1) entries.emplace_back(p);
  EXPECT_EQ(p[0], '\0');
  auto upperName = [](const std::string& e) {
    std::string n = e.substr(0, e.find('='));
    for (char& c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return n;
  };
  size_t a = entries.size(), b = entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(upperName(entries[i - 1]), upperName(entries[i])) << entries[i];
    }
    if (entries[i] == "pft_a=1") a = i;
    if (entries[i] == "PFT_B=2") b = i;
  }
  EXPECT_LT(a, b);
  EXPECT_LT(b, entries.size());
  EXPECT_TRUE(FreeEnvironmentStringsA(block));

  char other[4] = "";
  EXPECT_FALSE(FreeEnvironmentStringsA(other));
  EXPECT_FALSE(FreeEnvironmentStringsA(nullptr));
  unsetenv("pft_a");
}

// The block's order: upper-case names byte by byte (the name alone, never the "=value" after it),
// variables whose names differ only in case in the order they came.
TEST(EnvOrder, EntriesAreOrderedByTheirUpperCaseNamesKeepingTiesInPlace) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"b=1", "A=2", "a=3", "B=4"}, {"A=2", "a=3", "b=1", "B=4"}},
      {{"A0=1", "A=2"}, {"A=2", "A0=1"}},  // "A" before "A0" although '0' is below '='
      {{"A_B=1", "AB=2", "ab=3"}, {"AB=2", "ab=3", "A_B=1"}},
      {{"Z=1", "\xe9t\xe9=2", "=C:=C:\\"}, {"=C:=C:\\", "Z=1", "\xe9t\xe9=2"}},  // 0xC9 after 'Z'
      {{"x=", "X==", "x=1=2"}, {"x=", "X==", "x=1=2"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> entries = c.in;
    pf::SortEnvironment(entries);
    EXPECT_EQ(entries, c.out) << (c.in.empty() ? std::string("(none)") : c.in[0]);
  }
}

TEST_F(Env, ExpandReplacesKnownNamesAndKeepsOthers) {
  SetEnvironmentVariableA("PFT_A", "alpha");
  SetEnvironmentVariableA("PFT_B", "");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"%PFT_A%", "alpha"},
      {"x%pft_a%y", "xalphay"},
      {"%PFT_A%%PFT_A%", "alphaalpha"},
      {"%PFT_B%|", "|"},
      {"%PFT_NONE%", "%PFT_NONE%"},
      {"%PFT_NONE%PFT_A%", "%PFT_NONE%PFT_A%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"a%PFT_A", "a%PFT_A"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[64];
    DWORD n = ExpandEnvironmentStringsA(c.in, buf, sizeof buf);
    EXPECT_STREQ(buf, c.out) << c.in;
    EXPECT_EQ(n, strlen(c.out) + 1) << c.in;
  }
  // A too small buffer learns the size needed, NUL included.
  EXPECT_EQ(ExpandEnvironmentStringsA("<%PFT_A%>", nullptr, 0), 8u);
  char small[4];
  EXPECT_EQ(ExpandEnvironmentStringsA("<%PFT_A%>", small, sizeof small), 8u);
  EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, small, sizeof small), 0u);
}

}  // namespace
