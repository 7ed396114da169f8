// _PROJECT_: the document class @C_PRJ_Doc@.
#pragma once

class @C_PRJ_Doc@ {
 public:
  int Open() { return 0; }
};
