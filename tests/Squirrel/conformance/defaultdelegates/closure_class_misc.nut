function f(a, b) { return a + b; }
print(f.call(null, 1, 2) + " " + f.acall([null, 3, 4]) + " " + f.pcall(null, 5, 6) + " " + f.pacall([null, 7, 8]) + "\n");
local e = f.bindenv({}); print(typeof e + "\n");
print(typeof f.getinfos() + "\n");
class C { x = 1; function m() {} }
print(C.rawin("x") + " " + C.rawget("x") + " " + typeof C.instance() + "\n");
print(C.getbase() + "\n");
local inst = C();
print(inst.rawin("x") + " " + inst.rawget("x") + " " + (inst.getclass() == C) + "\n");
inst.rawset("x", 9); print(inst.x + "\n");
try { inst.rawset("nope", 1); } catch (x) { print(x + "\n"); }
try { print(inst.rawget("nope")); } catch (x) { print(x + "\n"); }
local g = (function() { yield 1; })();
print(g.getstatus() + " " + typeof g.weakref() + "\n");
local th = newthread(f);
print(th.getstatus() + " " + typeof th.weakref() + "\n");
print(true.tostring() + " " + false.tofloat() + " " + true.tochar() + "|\n");
print(typeof null + "\n");
