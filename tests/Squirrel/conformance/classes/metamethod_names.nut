// Members named like metamethods: a function of such a name in a class is only the metamethod;
// any other value is a plain member, and table keys of such names are plain keys.
class V { x = 0; function _tostring() { return "V"; } }
local a = V();
try { V._newslot <- function(k, v) { print("ns\n"); }; print("ok1\n"); } catch (e) print("e1 " + e + "\n");
try { V.foo <- function() { return 1; }; print("ok2 " + a.foo() + "\n"); } catch (e) print("e2 " + e + "\n");
try { V.rawset("_call", 1); print("ok3\n"); } catch (e) print("e3 " + e + "\n");
try { V.bar <- 1; print("ok4\n"); } catch (e) print("e4 " + e + "\n");
try { print(V.rawget("_call") + "\n"); } catch (e) print("e5 " + e + "\n");
try { print(V.rawin("_tostring") + "\n"); } catch (e) print("e6 " + e + "\n");
class W { _foo = 1; _get = 5; static _set = 6; _cmp = "x" }
print(W()._foo + "\n");
try { print(W()._get + "\n"); } catch (e) print("e7 " + e + "\n");
try { print(W()._set + "\n"); } catch (e) print("e8 " + e + "\n");
try { print(W().zz + "\n"); } catch (e) print("e9 " + e + "\n");
foreach (k, v in W) print(k + " "); print("\n");
class Vec { x = 0; constructor(a) { x = a; } function _add(o) { return ::Vec(x + o.x); } function _tostring() { return "Vec" + x; } }
::Vec <- Vec;
local p = Vec(1), q = Vec(2);
print((p + q) + "\n");
print(("_add" in Vec) + " " + ("_tostring" in p) + "\n");
try { print(Vec._tostring + "\n"); } catch (e) print("err " + e + "\n");
try { print(p._tostring() + "\n"); } catch (e) print("err " + e + "\n");
local t = { _get = function(k) { return "tget"; }, _newslot = 5, _delslot = 6 };
print(t._get("z") + " " + t._newslot + " " + t._delslot + "\n");
t._newslot = 7; print(t._newslot + "\n");
t.zz <- 1; print(t.zz + "\n");
delete t._delslot; print(("_delslot" in t) + "\n");
try { print(t.missing + "\n"); } catch (e) print("err " + e + "\n");
local X = class { function _get(k) { return "got " + k; } }
X._set <- function(k, v) { print("set " + k + "\n"); }
local x = X(); print(x.abc + "\n"); x.q = 1;
print(("_set" in X) + " " + ("_get" in X) + "\n");
