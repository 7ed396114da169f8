// The procedure view's texts: names cut at 22 characters, the calling forms by kind, the find
// patterns.
#include <gtest/gtest.h>

#include <string>

#include "procwin.h"

namespace {

// Checks three ProcWin text helpers through tables of literal inputs and expected results, with no
// view opened and no program loaded.
TEST(ProcedureView, NamesOf22CharactersOrMoreAreCut) {
  const std::string n21(21, 'a'), n22 = n21 + "b";
  EXPECT_EQ(ProcWin::ShownName(n21), n21);
  // The cut keeps 21 characters and adds four, so a name of 22 characters comes out as 25, and so
  // does one of 28.
  EXPECT_EQ(ProcWin::ShownName(n22), n21 + "... ");
  EXPECT_EQ(ProcWin::ShownName(n22 + "cdefgh"), n21 + "... ");
  EXPECT_EQ(ProcWin::ShownName("main"), "main");
}

TEST(ProcedureView, CallingFormsByKind) {
  const struct {
    int kind;
    const char* form;
  } cases[] = {{0, "far"},           {1, "near"},           {2, ""},           {3, "external"},     {4, ""},
               {5, ""},              {6, "_far  _cdecl"},   {7, "_near _cdecl"}, {8, "_far  _pascal"}, {9, "_near _pascal"},
               {10, "_far  _fastcall"}, {11, "_near _fastcall"}, {12, ""},      {16, ""},            {17, "_interrupt"},
               {18, ""},             {255, ""}};
  // EXPECT_STREQ tells a null pointer from an empty string, so kinds without a form must return
  // "", up to the largest uint8_t, 255.
  for (const auto& c : cases) EXPECT_STREQ(ProcWin::CallingForm(uint8_t(c.kind)), c.form) << c.kind;
}

TEST(ProcedureView, PatternsMatchWithWildcardsInAnyCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"main", "main", true},      {"MAIN", "main", true},    {"mai", "main", false},     {"main", "mai", false},
      {"m*", "main", true},        {"*", "", true},           {"m?in", "main", true},     {"m?in", "min", false},
      {"?", "", false},            {"in*", "inner", true},    {"in*r", "inner", true},    {"", "", true},
      {"", "x", false},            {"D::g", "D::g", true},    {"out?r", "outer", true},
  };
  // The pattern must cover the whole name: in "in*r" the star takes "ne" of "inner", while "?"
  // needs exactly one character and fails on an empty name.
  for (const auto& c : cases) EXPECT_EQ(ProcWin::Matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
