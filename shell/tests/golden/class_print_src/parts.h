// A hierarchy five classes deep beside forty parts of no base: a graph larger than a page.
#pragma once

class Level0 {
 public:
  int Depth() const;
};
class Level1 : public Level0 {
 public:
  int Depth() const;
};
class Level2 : public Level1 {
 public:
  int Depth() const;
};
class Level3 : public Level2 {
 public:
  int Depth() const;
};
class Level4 : public Level3 {
 public:
  int Depth() const;
};
class Part00 {
  int size;
};
class Part01 {
  int size;
};
class Part02 {
  int size;
};
class Part03 {
  int size;
};
class Part04 {
  int size;
};
class Part05 {
  int size;
};
class Part06 {
  int size;
};
class Part07 {
  int size;
};
class Part08 {
  int size;
};
class Part09 {
  int size;
};
class Part10 {
  int size;
};
class Part11 {
  int size;
};
class Part12 {
  int size;
};
class Part13 {
  int size;
};
class Part14 {
  int size;
};
class Part15 {
  int size;
};
class Part16 {
  int size;
};
class Part17 {
  int size;
};
class Part18 {
  int size;
};
class Part19 {
  int size;
};
class Part20 {
  int size;
};
class Part21 {
  int size;
};
class Part22 {
  int size;
};
class Part23 {
  int size;
};
class Part24 {
  int size;
};
class Part25 {
  int size;
};
class Part26 {
  int size;
};
class Part27 {
  int size;
};
class Part28 {
  int size;
};
class Part29 {
  int size;
};
class Part30 {
  int size;
};
class Part31 {
  int size;
};
class Part32 {
  int size;
};
class Part33 {
  int size;
};
class Part34 {
  int size;
};
class Part35 {
  int size;
};
class Part36 {
  int size;
};
class Part37 {
  int size;
};
class Part38 {
  int size;
};
class Part39 {
  int size;
};
