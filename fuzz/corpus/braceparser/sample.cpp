// Geometry helpers.
// Created 03/04/2021 by Ana Lopez

#include <vector>

extern "C" {
int c_entry(int x) { return x; }
}

namespace geo {

class Point
{
public:
    Point(int x, int y) : m_x(x), m_y(y) {}
    int x() const { return m_x; }

private:
    int m_x, m_y;
};

// Distance on the grid.
int Point::grid(const Point &o) const
{
    const char *brace = "{";
    return m_x - o.m_x;
}

} // namespace geo

template <typename T>
T largest(const std::vector<T> &v)
{
    T best = v[0];
    for (const T &e : v) {
        if (e > best)
            best = e;
    }
    return best;
}
