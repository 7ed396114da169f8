// cRect: the rectangle value (the RECT layout) with the Win32 rectangle rules, the store form
// of a point, and the fitting of a stored window rectangle onto the screen.
#pragma once

#include "commtool.h"

class cIStore;
class cOStore;

class cRect : public RECT {
 public:
  cRect() { SetEmpty(); }
  cRect(int l, int t, int r, int b) { SetRect(l, t, r, b); }
  cRect(const RECT& r) { Assign(r); }
  cRect& operator=(const RECT& r) {
    Assign(r);
    return *this;
  }
  bool Assign(const RECT& r);
  void SetRect(int l, int t, int r, int b);
  void SetEmpty();
  bool IsEmpty() const;
  bool PtInRect(POINT p) const;
  void Inflate(int dx, int dy);
  void Offset(POINT p);
  cRect& operator+=(POINT p) {
    Offset(p);
    return *this;
  }
  bool Intersect(const RECT& a, const RECT& b);
  bool Union(const RECT& a, const RECT& b);
  cRect& operator&=(const RECT& r) {
    Intersect(*this, r);
    return *this;
  }
  cRect& operator|=(const RECT& r) {
    Union(*this, r);
    return *this;
  }
  cRect operator|(const RECT& r) const {
    cRect u;
    u.Union(*this, r);
    return u;
  }
  bool operator==(const RECT& r) const;
  bool operator!=(const RECT& r) const { return !(*this == r); }
};

int WritePoint(cOStore& store, const POINT& p);
int ReadPoint(cIStore& store, POINT& p);
void NormalizeWindowRect(RECT& r);
