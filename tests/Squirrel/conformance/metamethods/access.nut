class Bag {
  data = null;
  constructor() { data = {}; }
  function _get(k) { if (k in data) return data[k]; throw null; }
  function _set(k, v) { data[k] <- v; return v; }
  function _newslot(k, v) { data[k] <- v * 10; }
  function _delslot(k) { delete data[k]; }
  function _call(env, a, b) { return a * b; }
  function _nexti(prev) { return prev == null ? 0 : (prev < 2 ? prev + 1 : null); }
}
local b = Bag();
b.foo = 5;
print(b.foo + "\n");
try { print(b.missing); } catch (e) { print(e + "\n"); }
print(b(6, 7) + "\n");
foreach (k, v in b) print(k + ":" + (typeof v) + " ");
print("\n");
local t = {}.setdelegate({ _get = function(k) { return "dyn_" + k; } });
print(t.anything + " " + t.len() + "\n");
local t2 = {}.setdelegate({ _set = function(k, v) { print("set " + k + "=" + v + "\n"); } });
t2.q = 3;
print(t2.rawin("q") + "\n");
local t3 = {}.setdelegate({ _newslot = function(k, v) { print("newslot " + k + "\n"); rawset(k, v); } });
t3.n <- 1;
print(t3.n + "\n");
local t4 = {a = 1}.setdelegate({ _delslot = function(k) { print("delslot " + k + "\n"); rawdelete(k); } });
delete t4.a;
print(t4.len() + "\n");
