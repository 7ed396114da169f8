/*
 * Defines the shared globals and registers two animals in g_animals, with g_total as the next free
 * slot.
 */
#include "zoo.h"

int g_total = 0;
zoo::Animal* g_animals[MAX_ANIMALS];

int main()
{
    zoo::Dog dog;
    zoo::Bird bird;
    // The post-increment stores at slot 0 and leaves g_total at 1.
    g_animals[g_total++] = &dog;
    g_animals[g_total++] = &bird;
    zoo::keep::Keeper k;
    k.Feed(dog);
    dog.Fetch();
    Report(CountLegs());
    return 0;
}

int CountLegs()
{
    int legs = 0;
    for (int i = 0; i < g_total; ++i)
        legs = legs + g_animals[i]->Legs();
    return legs;
}

void Report(int legs)
{
    g_total = legs;
}
