import java.applet.Applet;
import java.awt.Graphics;

public class Kite extends Applet {
  public void paint(Graphics g) {
    g.drawString("kite", 20, 20);
  }
}
