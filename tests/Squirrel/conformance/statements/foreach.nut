foreach (i, v in [10, 20, 30]) print(i + "=" + v + " ");
print("\n");
foreach (c in "abc") print(c + " ");
print("\n");
foreach (i, c in "xy") print(i + ":" + c.tochar() + " ");
print("\n");
local t = {a = 1};
foreach (k, v in t) print(k + "=" + v + "\n");
function gen() { yield 1; yield 2; return 3; }
foreach (i, v in gen()) print(i + ":" + v + " ");
print("\n");
class C { static s = 1; x = 2; function m() {} }
local keys = [];
foreach (k, v in C) keys.append(k);
keys.sort(); foreach (k in keys) print(k + " ");
print("\n");
local inst = C(); local ik = [];
foreach (k, v in inst) ik.append(k + "=" + (typeof v));
ik.sort(); foreach (k in ik) print(k + " ");
print("\n");
foreach (v in []) print("never");
try { foreach (v in 5) print(v); } catch (e) { print(e + "\n"); }
try { foreach (v in null) print(v); } catch (e) { print(e + "\n"); }
local arr = [1, 2, 3];
foreach (v in arr) { if (v == 1) arr.append(4); print(v); }
print("\n");
