#include "animals.h"

Animal::Animal(const char* name) : name_(name) {}
Animal::~Animal() {}

Dog::Dog() : Animal("dog") {}
const char* Dog::Sound() const { return "woof"; }

Cat::Cat() : Animal("cat"), lives(9) {}
const char* Cat::Sound() const { return "meow"; }
