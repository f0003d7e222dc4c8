PRAGMA_MACRO(diagnostic ignored "-Wx")
namespace a {
auto f(int x) -> decltype(x) {
  return x;
}
void S::g(int a) const & LOCK_EXCLUDED(mu_) noexcept(true) {
}
WARNINGS_POP_()
}  // namespace a
STDMETHODIMP_(ULONG) Release() {
}
#error don`t
const char *s = R"(x;
