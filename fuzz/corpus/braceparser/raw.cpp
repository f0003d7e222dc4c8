const char *s = R"x(})x"; int g() { return 1; }
#define M(a) \
  a \
