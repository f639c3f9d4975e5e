// A function body may be any single statement, for named and local functions, methods and
// function expressions.
function min(x, y) return x < y ? x : y;
print(min(3, 2) + "\n");
local function max(x, y) return x > y ? x : y
print(max(3, 2) + "\n");
local f = function(a) if (a) return "yes"; else return "no";
print(f(1) + f(0) + "\n");
class Toggle { state = false; constructor(s) state = s; function flip() state = !state; function get() return state }
local t = Toggle(true); t.flip(); print(t.get() + "\n");
local g = function() foreach (i, v in [1, 2]) print(v + "\n");
g();
local h = function() local z = 5;
print(h() + "\n");
function w(n) while (n > 0) { print(n + " "); n--; }
w(3); print("\n");
local tb = { function m() return 42 }
print(tb.m() + "\n");
