/*
 * Keeps the leg count given at construction, which Legs returns unless a derived class overrides
 * it.
 */
#include "zoo.h"

namespace zoo
{
Animal::Animal(int legs) : legs_(legs) {}
Animal::~Animal() {}
const char* Animal::Sound() const { return "..."; }
int Animal::Legs() const { return legs_; }
}
