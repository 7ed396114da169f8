// A shape and its area.
class Square {
public:
  Square(int side);
  int Area() const;

private:
  int side_;
};
