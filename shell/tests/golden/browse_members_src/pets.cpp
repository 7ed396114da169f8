/*
 * A new pet has age 0, weight 1 and an empty name; Name returns the object's own buffer.
 */
#include "pets.h"

Pet::Pet() : age(0), weight(1) { name_[0] = 0; }
const char* Pet::Name() const { return name_; }
void Pet::Grow(int years) { age += years; }
void Pet::Rename(const char* name) { name_[0] = name[0]; }
