#include <gtest/gtest.h>
TEST(AtriumPlaceholder, Builds) {}
