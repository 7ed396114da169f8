public class Walk {
  static int count = 2;
}
