function count(n) { for (local i = 0; i < n; i++) yield i; return "done"; }
local g = count(3);
print(g.getstatus() + "\n");
print(resume g + " " + resume g + " " + resume g + " " + resume g + "\n");
print(g.getstatus() + "\n");
try { resume g; } catch (e) { print(e + "\n"); }
local g2 = count(2);
foreach (v in g2) print(v + " ");
print("\n");
function fibgen() { local a = 0, b = 1; while (true) { yield a; local t = a; a = b; b = t + b; } }
local f = fibgen(); local s = "";
for (local i = 0; i < 10; i++) s += (resume f) + " ";
print(s + "\n");
function self_resume() { local me = null; yield 1; }
local gy = self_resume();
function inner() { yield 5; }
try { local x = inner(); print(typeof x + "\n"); } catch (e) { print(e + "\n"); }
function genthrow() { yield 1; throw "from gen"; }
local gt = genthrow();
resume gt;
try { resume gt; } catch (e) { print(e + " " + gt.getstatus() + "\n"); }
