class A {
  string p = @"c:\""}";
  void M() { }
}
