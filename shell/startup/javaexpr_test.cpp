// The texts of the Java session's expressions: how long expressions and values are cut for the
// data tips, the notes and the watch window.
#include <gtest/gtest.h>

#include <string>

#include "javaexpr.h"

namespace {

using atrium::JavaDbg::FitValue;
using atrium::JavaDbg::ShownExpression;
using atrium::JavaDbg::TipText;

TEST(JavaExpressionTexts, LongExpressionsAndValuesAreCutWithAnEllipsis) {
  const std::string e63(63, 'e'), e64(64, 'e'), e70(70, 'e');
  EXPECT_EQ(ShownExpression(e63), e63) << "63 characters are shown whole";
  EXPECT_EQ(ShownExpression(e64), std::string(59, 'e') + "...");
  EXPECT_EQ(ShownExpression(e70), std::string(59, 'e') + "...");
  struct {
    size_t length, size;
    std::string shown;
  } values[] = {{63, 64, std::string(63, 'v')},
                {64, 64, std::string(59, 'v') + "..."},
                {100, 64, std::string(59, 'v') + "..."},
                {255, 256, std::string(255, 'v')},
                {300, 256, std::string(251, 'v') + "..."},
                {9, 4, "vvv"}};
  for (const auto& c : values) EXPECT_EQ(FitValue(std::string(c.length, 'v'), c.size), c.shown) << c.length << " in " << c.size;
  // A tip: the expression and the value of a 64-byte text.
  EXPECT_EQ(TipText("i", "3"), "i = 3");
  EXPECT_EQ(TipText(e70, std::string(100, 'v')), std::string(59, 'e') + "... = " + std::string(59, 'v') + "...");
}

}  // namespace
