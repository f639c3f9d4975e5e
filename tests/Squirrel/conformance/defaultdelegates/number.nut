foreach (v in [0, 1, -7, 65, 1.5, -2.7, 0.0, 1e10, true, false]) {
  local s = typeof v + " " + v.tointeger() + " " + v.tofloat() + " " + v.tostring() + " " + v.tochar().len();
  print(s + "\n");
}
print((65).tochar() + (97).tochar() + "\n");
print((3).weakref() + " " + (2.5).weakref() + "\n");
try { (1).tointeger(2); } catch (e) { print(e + "\n"); }
print((1.9).tointeger() + " " + (-1.9).tointeger() + "\n");
print((123).tostring().len() + "\n");
