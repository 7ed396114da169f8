// Hello: the automation class CHelloAuto.
#pragma once

class CHelloAuto {
 public:
  int Expose() { return 0; }
};
