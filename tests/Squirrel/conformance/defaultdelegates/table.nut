local t = {b = 2, a = 1};
print(t.len() + " " + t.rawget("a") + " " + t.rawin("b") + " " + t.rawin("z") + "\n");
t.rawset("c", 3); print(t.c + "\n");
print(t.rawdelete("c") + " " + t.rawdelete("nothere") + " " + t.len() + "\n");
local ks = t.keys(); ks.sort(); foreach (k in ks) print(k + " "); print("\n");
local vs = t.values(); vs.sort(); foreach (v in vs) print(v + " "); print("\n");
local m = t.map(@(k, v) v * 10); m.sort(); print(m.len() + " " + m[0] + " " + m[1] + "\n");
local f = t.filter(@(k, v) v > 1); print(f.len() + " " + f.b + "\n");
local c = clone t; c.a = 100; print(t.a + " " + c.a + "\n");
t.clear(); print(t.len() + "\n");
try { print({}.rawget("x")); } catch (e) { print(e + "\n"); }
print(delete {q = 5}.q);
print("\n");
try { local e = {}; delete e.nothere; } catch (x) { print(x + "\n"); }
local n = {}; n[1] <- "one"; n[1.5] <- "f"; n[true] <- "b";
print(n[1] + n[1.5] + n[true] + "\n");
try { n[null] <- 1; } catch (x) { print(x + "\n"); }
try { print(n[null]); } catch (x) { print(x + "\n"); }
print({}.getdelegate() + "\n");
print(typeof {}.weakref() + "\n");
