// Class members and attributes walk in the reference's order; a derived class starts from a copy
// of its base's members, and a base may still gain members after it was derived from.
class Base { x = 1; y = 2; function foo() {} static s = 3; z = 4; w = 5; function bar() {} }
class Derived extends Base { q = 1; function baz() {} r = 7 }
function members(c) { local s = ""; foreach (k, v in c) s += k + " "; print(s + "\n"); }
members(Base);
members(Derived);
Base.added <- 5;
members(Base);
members(Derived);
class Tagged </ a = 1, b = 2, c = 3 /> { </ p = 1, q = 2, r = 3, s = 4, t = 5 /> m = 1 }
members(Tagged.getattributes(null));
members(Tagged.getattributes("m"));
class Many {
    function a() {} function b() {} function c() {} function d() {} function e() {}
    f = 1; g = 2; h = 3; i = 4; j = 5; k = 6; l = 7; m = 8; n = 9; o = 10
    constructor() {}
    function _tostring() { return "many"; }
}
members(Many);
print(Many() + "\n");
