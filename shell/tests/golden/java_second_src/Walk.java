import geo.Circle;

public class Walk {
  static int count = 2;

  public static void main(String[] args) {
    Circle c = new Circle(2);
    int sum = 0;
    for (int i = 0; i < count; i++)
      sum += Tally.twice(c.area());
    System.out.println("sum " + sum + Inner.three());
  }

  static class Inner {
    static int three() {
      return 3;
    }
  }
}

class Tally {
  static int twice(int x) {
    int y = x * 2;
    return y;
  }
}
