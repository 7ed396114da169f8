// Shapes drawn by the sample program.
#ifndef SHAPES_H
#define SHAPES_H

// Shape is the abstract base holding a position, Circle and Square supply the area, and
// ColoredSquare joins Square with the unrelated Labelled.
struct Point {
  int x;
  int y;
};

class Shape {
 public:
  Shape();
  virtual ~Shape();
  // Pure virtual: a derived class must define it before objects can be created.
  virtual double Area() const = 0;
  void MoveTo(const Point& to);

 protected:
  Point origin;

 private:
  int id;
};

class Circle : public Shape {
 public:
  explicit Circle(double radius);
  double Area() const;

 private:
  double radius;
};

class Square : public Shape {
 public:
  explicit Square(double side);
  double Area() const;
  typedef double Length;

 protected:
  // Protected, so ColoredSquare can read it, unlike Circle's private radius.
  Length side;
};

class Labelled {
 public:
  const char* Label() const;
};

class ColoredSquare : public Square, public Labelled {
 public:
  ColoredSquare(double side, unsigned long color);
  unsigned long Color() const;

 private:
  unsigned long color;
};

#endif
