using System;

namespace Demo
{
    // A point.
    public class Point
    {
        public int X { get; set; }
        public int Y
        {
            get { return y; }
            set { y = value; }
        }

        // Moves it.
        public void Move(int dx)
        {
            X += dx;
        }
    }
}
