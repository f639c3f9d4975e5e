// `function A.B::c()` is not a declaration: only `::` chains name the place.
class Outer { static Inner = class {} }
function Outer.Inner::m() { return 1; }
print(Outer.Inner().m() + "\n");
