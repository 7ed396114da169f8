package p;
import java.util.*;
import java.io.File;
public class C extends Vector implements Runnable, Cloneable {
    int x;
    public static void main(String[] args) throws Exception { }
    C() { }
    protected int[] arr;
}
