// The drawing surface of the sample program.
#include "shapes.h"

#region drawing
class Canvas {
 public:
  void Draw(const Shape& shape);
  void Clear();

 private:
  int width;
  int height;
};
#endregion

void Canvas::Clear() {}
