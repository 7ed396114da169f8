// A pet that knows its name.
#ifndef PETS_H
#define PETS_H

class Pet
{
public:
    Pet();
    const char* Name() const;
    int age;
protected:
    void Grow(int years);
    typedef int Years;
    int weight;
private:
    int secret(3);
    char name_[16];
    void Rename(const char* name);
};

#endif
