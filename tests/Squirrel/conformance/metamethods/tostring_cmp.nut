class N { v = 0; constructor(x) { v = x; } function _cmp(o) { return v - o.v; } function _tostring() { return "N" + v; } }
local arr = [N(3), N(1), N(2)];
arr.sort();
foreach (n in arr) print(n + " ");
print("\n");
print((N(1) == N(1)) + " " + (N(1) < N(2)) + " " + (N(5) >= N(2)) + "\n");
class BadCmp { function _cmp(o) { return "x"; } }
try { print(BadCmp() < BadCmp()); } catch (e) { print(e + "\n"); }
class Plain {}
class StrBad { function _tostring() { return 5; } }
try { print(typeof StrBad().tostring() + "\n"); } catch (e) { print(e + "\n"); }
class CallMe { function _call(env, ...) { return vargv.len(); } }
print(CallMe()(1, 2, 3) + "\n");
class Inh { function _inherited(cls, attrs) { print("inherited\n"); } }
class Child extends Inh {}
class Cl { function _cloned(o) { print("cloned\n"); } }
local x = clone Cl();
