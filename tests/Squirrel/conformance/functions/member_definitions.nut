// Members defined outside their class or table: `function A::B::c()`, constructor included.
class Toggle { state = null; }
function Toggle::constructor(s) { state = s; }
function Toggle::value() { return state; }
print(Toggle(5).value() + "\n");
class Outer { static Inner = class { function hello() { return "hi"; } }; }
function Outer::Inner::bye() { return "bye"; }
print(Outer.Inner().bye() + "\n");
Outer.Inner.hello2 <- function() { return "h2"; }
local o = {a = {b = {}}}
::oo <- o;
function oo::a::b::c() return "deep";
print(o.a.b.c() + "\n");
