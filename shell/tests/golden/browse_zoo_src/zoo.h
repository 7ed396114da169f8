// Shared declarations of the zoo.
#ifndef ZOO_H
#define ZOO_H

// Declares an animal hierarchy, a keeper that works on it through Animal references, and the
// globals that main.cpp defines.
#define MAX_ANIMALS 8
// The argument is evaluated twice, so pass nothing with side effects.
#define SQUARE(x) ((x) * (x))

typedef unsigned long Count;

enum Diet { Herbivore, Carnivore, Omnivore };

namespace zoo
{
class Animal
{
public:
    Animal(int legs);
    virtual ~Animal();
    virtual const char* Sound() const;
    // Virtual, so that calls through Animal pointers or references reach Bird's version; Dog
    // inherits this one.
    virtual int Legs() const;
protected:
    int legs_;
};

class Dog : public Animal
{
public:
    Dog();
    const char* Sound() const;
    void Fetch();
};

class Bird : public Animal
{
public:
    Bird();
    const char* Sound() const;
    int Legs() const;
    Diet diet;
};

namespace keep
{
class Keeper
{
public:
    void Feed(Animal& a);
    Count fed;
};
}
}

extern int g_total;
extern zoo::Animal* g_animals[MAX_ANIMALS];

int CountLegs();
void Report(int legs);

#endif
