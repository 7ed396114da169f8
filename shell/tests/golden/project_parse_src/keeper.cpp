// Who feeds the animals.
#include "animals.h"

class Keeper {
 public:
  void Feed(Animal& animal);
  int fed;
};

void Keeper::Feed(Animal& animal) { fed++; }
