// The animals of the zoo sample.
#ifndef ANIMALS_H
#define ANIMALS_H

class Animal {
 public:
  explicit Animal(const char* name);
  virtual ~Animal();
  virtual const char* Sound() const = 0;
  const char* Name() const { return name_; }

 private:
  const char* name_;
};

class Dog : public Animal {
 public:
  Dog();
  const char* Sound() const;
};

class Cat : public Animal {
 public:
  Cat();
  const char* Sound() const;
  int lives;
};

#endif
