// The class identifier of _PROJECT_, as an initializer and as registered.
#pragma once

struct Guid {
  unsigned long a;
  unsigned short b, c;
  unsigned char d[8];
};
static const Guid kClassId = @_GUIID1_@;
static const char kClassIdText[] = "@_GUIID2_@";
