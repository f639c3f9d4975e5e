// Differences the differential fuzzer found in the core language
foreach (v in [1, 1.5, "s", null, true]) {
  try { print(clone v); } catch (e) { print(e + "\n"); }
}
foreach (pair in [["s", print], [1, "s"], [null, true], [1.5, 2]]) {
  try { print(pair[0] instanceof pair[1]); } catch (e) { print(e + "\n"); }
}
local d = {}.setdelegate({w = 2});
print(("w" in d) + " " + d.w + "\n");
local n = {a = 1};
try { print(n[null]); } catch (e) { print(e + "\n"); }
print((null in n) + "\n");
seterrorhandler(function(e) { print("handler: " + e + "\n"); });
try { (function() { throw "through call"; }).call(this); } catch (e) { print("caught " + e + "\n"); }
try { (function() { throw "through acall"; }).acall([this]); } catch (e) { print("caught " + e + "\n"); }
try { (function() { throw "through pcall"; }).pcall(this); } catch (e) { print("caught " + e + "\n"); }
class Thrower { constructor() { throw "from constructor"; } }
try { Thrower(); } catch (e) { print("caught " + e + "\n"); }
function g() { yield 1; throw "from generator"; }
local gen = g(); resume gen;
try { resume gen; } catch (e) { print("caught " + e + "\n"); }
local calls = 0;
[[3]].sort(function(a, b) { calls++; return b - a; });
[].sort(function(a, b) { calls++; return 0; });
print("comparisons for short arrays: " + calls + "\n");
local order = [5, 3, 9, 1, 7, 2];
order.sort(@(a, b) a > b);
foreach (v in order) print(v + " ");
print("\n");
print(("ab" <=> "abc") + " " + ("abc" <=> "ab") + " " + ("b" <=> "a") + " " + ("" <=> "a") + " " + ("\n" <=> "a") + "\n");
class Five { function _cmp(o) { return 5; } }
print((Five() <=> Five()) + " " + (Five() > Five()) + "\n");
