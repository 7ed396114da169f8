// Fonts from font resource files: .FNT 2.0 and 3.0 images and .FON modules written byte by
// byte, refusal of malformed files, and reference counting of added fonts.
#include <gtest/gtest.h>

#include "fontfile_fixture.h"
#include "pfi/fontface.h"

namespace pf::font {
namespace {
}  // namespace
}  // namespace pf::font
