// _PROJECT_: the automation class @C_PRJ_Auto@.
#pragma once

class @C_PRJ_Auto@ {
 public:
  int Expose() { return 0; }
};
