class C {
  arr = [];
  tbl = {};
  x = 1;
  static S = "static";
  function add(v) { arr.append(v); }
}
local c1 = C(), c2 = C();
c1.add(1); c2.add(2);
print(c1.arr.len() + " " + c2.arr.len() + "\n");
c1.x = 5;
print(c1.x + " " + c2.x + " " + C.x + "\n");
try { C.x = 10; print(C.x + " " + C().x + "\n"); } catch (e) { print(e + "\n"); }
print(C.S + " " + c1.S + "\n");
try { c1.S = "changed"; print(C.S + "\n"); } catch (e) { print(e + "\n"); }
print(C.rawin("x") + " " + c1.rawin("x") + " " + C.rawget("S") + "\n");
print(("add" in c1) + " " + (c1.add == C.add) + "\n");
local cl = c1.getclass();
print((cl == C) + "\n");
class D extends C { y = 2; }
local d = D();
print(d.x + " " + d.y + " " + d.S + "\n");
print(C.instance != null);
print("\n");
