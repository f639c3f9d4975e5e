local t = {a = 1};
print(("a" in t) + " " + ("b" in t) + " " + (0 in [5]) + " " + (1 in [5]) + " " + (-1 in [5]) + "\n");
class A { x = 1; function f() {} }
class B extends A {}
local b = B();
print(("x" in b) + " " + ("f" in b) + " " + ("y" in b) + " " + ("x" in B) + " " + ("f" in A) + "\n");
print((b instanceof B) + " " + (b instanceof A) + " " + (A() instanceof B) + "\n");
print(("len" in t) + " " + ("len" in []) + " " + ("len" in "abc") + "\n");
local d = {w = 2}; local e = {}.setdelegate(d);
print(("w" in e) + " " + e.rawin("w") + "\n");
try { print("a" in 5); } catch (x) { print(x + "\n"); }
try { print("a" in null); } catch (x) { print(x + "\n"); }
try { print("a" in "abc"); } catch (x) { print(x + "\n"); }
try { print(1 instanceof 5); } catch (x) { print(x + "\n"); }
foreach (v in [1, 1.5, "s", null, true, [], {}, A, b, print, function() {}, ::newthread(function() {}), (function() { yield 1; })(), blob(1), weakref_test <- 1])
  print(typeof v + " ");
print("\n");
