local a = [3, 1, 2];
a.append(5); a.push(4); a.insert(0, 0); a.extend([9, 8]);
print(a.len() + ": "); foreach (v in a) print(v + " "); print("\n");
print(a.pop() + " " + a.top() + " " + a.len() + "\n");
a.remove(0);
local b = clone a; b.sort();
foreach (v in b) print(v + " "); print("\n");
b.sort(@(x, y) y <=> x); foreach (v in b) print(v + " "); print("\n");
b.sort(@(x, y) x > y); foreach (v in b) print(v + " "); print("\n");
b.reverse(); foreach (v in b) print(v + " "); print("\n");
print(b.slice(1, 3).len() + " " + b.slice(-2).len() + " " + b.find(5) + " " + b.find(100) + "\n");
local m = [1, 2, 3].map(@(v) v * 2);
foreach (v in m) print(v + " "); print("\n");
local f = [1, 2, 3, 4].filter(@(i, v) v % 2 == 0);
foreach (v in f) print(v + " "); print("\n");
print([1, 2, 3].reduce(@(acc, v) acc + v) + " " + [].reduce(@(a, v) a + v) + "\n");
local ap = [1, 2, 3].apply(@(v) v + 1); print(ap.len() + " " + ap[0]);
print("\n");
local r = array(3, "x"); print(r.len() + " " + r[2] + "\n");
local r2 = array(2); print(r2[0] + "\n");
r.resize(5, 0); print(r.len() + " " + r[4] + "\n");
r.resize(1); print(r.len() + "\n");
r.clear(); print(r.len() + "\n");
try { [].pop(); } catch (e) { print(e + "\n"); }
try { [].top(); } catch (e) { print(e + "\n"); }
try { [1].remove(5); } catch (e) { print(e + "\n"); }
try { [1].insert(5, 1); } catch (e) { print(e + "\n"); }
try { [1, 2].slice(2, 1); } catch (e) { print(e + "\n"); }
try { [3, "a", 1].sort(); } catch (e) { print(e + "\n"); }
try { [1, 2].sort(@(a, b) "x"); } catch (e) { print(e + "\n"); }

try { [1].resize(-1); } catch (e) { print(e + "\n"); }
local w = [1, 2].weakref(); print(typeof w + "\n");
print([1, [2, 3]].tostring().len() > 0);
print("\n");
