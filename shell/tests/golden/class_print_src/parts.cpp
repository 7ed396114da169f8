#include "parts.h"

int Level0::Depth() const { return 0; }
int Level1::Depth() const { return 1; }
int Level2::Depth() const { return 2; }
int Level3::Depth() const { return 3; }
int Level4::Depth() const { return 4; }
