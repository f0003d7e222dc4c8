/* Copyright notice */
package demo;

import java.util.List;

/**
 * A shape.
 */
public class Shape extends Base
{
    private int x;

    /** Area. */

    @Override
    public double area(int k) throws IOException {
        if (k > 0) {
            return 1.0;
        }
        return 0;
    }

    public Shape(int x) { this.x = x; }
}
