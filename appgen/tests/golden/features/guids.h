// The class identifier of Hello, as an initializer and as registered.
#pragma once

struct Guid {
  unsigned long a;
  unsigned short b, c;
  unsigned char d[8];
};
static const Guid kClassId = GUID-4;
static const char kClassIdText[] = "{GUID-4}";
