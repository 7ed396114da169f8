public class Hello {
  static int twice(int n) {
    int r = n * 2;
    return r;
  }

  public static void main(String[] args) {
    int sum = 0;
    for (int i = 0; i < 3; i++) {
      sum += twice(i);
    }
    String done = "sum " + sum;
  }
}
