// The default string hash: h = h * 2 + character over the whole text (characters as signed
// values), starting from 0; case-sensitive.
#pragma once

#include <cstdint>

uint32_t HashString(const char* text);
