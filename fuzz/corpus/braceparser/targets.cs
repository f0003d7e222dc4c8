class C {
  [Obsolete("x")]
  [method: Pure]
  void M() {
    var s = """abc
  }
  [return: NotNull]
  string N() {
  }
}
