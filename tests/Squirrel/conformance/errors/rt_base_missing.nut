class A {}
class B extends A { function f() { return base.f(); } }
B().f();
