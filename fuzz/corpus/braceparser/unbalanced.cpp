}
}
int f(int x) {
  if (x) { }
#if A
{
#else
{
#endif
}
int g(
