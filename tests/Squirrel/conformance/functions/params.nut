function def(a, b = 2, c = "c") { return a + " " + b + " " + c; }
print(def(1) + "|" + def(1, 5) + "|" + def(1, 5, 6) + "\n");
function va(a, ...) { local s = a + ":" + vargv.len(); foreach (v in vargv) s += " " + v; return s; }
print(va(1) + "|" + va(1, 2, 3) + "\n");
function dv(a, b = 10, ...) { return a + " " + b + " " + vargv.len(); }
print(dv(1) + "|" + dv(1, 2) + "|" + dv(1, 2, 3, 4) + "\n");
try { def(); } catch (e) { print(e + "\n"); }
try { def(1, 2, 3, 4); } catch (e) { print(e + "\n"); }
try { dv(); } catch (e) { print(e + "\n"); }
function two(a, b) {}
try { two(1); } catch (e) { print(e + "\n"); }
try { two(1, 2, 3); } catch (e) { print(e + "\n"); }
local f = function(x = [1, 2]) { x.append(3); return x.len(); };
print(f() + " " + f() + "\n");
function defexpr(a, b = a) { return b; }
try { print(defexpr(7) + "\n"); } catch (e) { print(e + "\n"); }
