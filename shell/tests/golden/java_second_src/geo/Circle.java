package geo;

public class Circle {
  public int radius;
  private String label = "c";

  public Circle(int radius) {
    this.radius = radius;
  }

  public int area() {
    int r2 = radius * radius;
    return 3 * r2;
  }
}
