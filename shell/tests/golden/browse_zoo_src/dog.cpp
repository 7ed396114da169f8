/*
 * Dog and Bird pass their leg counts, 4 and 2, to Animal and override Sound.
 */
#include "zoo.h"

namespace zoo
{
Dog::Dog() : Animal(4) {}
const char* Dog::Sound() const { return "woof"; }
void Dog::Fetch() { g_total = g_total + 1; }

Bird::Bird() : Animal(2) { diet = Omnivore; }
const char* Bird::Sound() const { return "tweet"; }
// With legs_ at 2, SQUARE gives 4 and halving gives 2.
int Bird::Legs() const { return SQUARE(legs_) / 2; }
}
