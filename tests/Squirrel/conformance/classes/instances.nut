class P { x = 0; y = 0; constructor(a = 1, b = 2) { x = a; y = b; } }
local p = P(), q = P(5), r = P(5, 6);
print(p.x + "," + p.y + " " + q.x + "," + q.y + " " + r.x + "," + r.y + "\n");
try { P(1, 2, 3); } catch (e) { print(e + "\n"); }
local c = clone r;
c.x = 99;
print(r.x + " " + c.x + " " + (c instanceof P) + "\n");
class NoCtor { v = 3; }
print(NoCtor().v + "\n");
try { NoCtor(1); } catch (e) { print(e + "\n"); }
local i = P.instance();
print(i.x + " " + (i instanceof P) + "\n");
class WithClone { v = 1; function _cloned(orig) { v = orig.v + 100; } }
local w = WithClone(); local w2 = clone w;
print(w2.v + "\n");
print(p.getclass().rawget("x") + "\n");
p.setdelegate;
