// Hello: the document class CHelloDoc.
#pragma once

class CHelloDoc {
 public:
  int Open() { return 0; }
};
