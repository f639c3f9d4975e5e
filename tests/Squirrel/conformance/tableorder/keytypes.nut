// Integer, float, string and bool keys: floats hash by their integer part, bools as 0 and 1,
// integers as themselves (negative ones too), strings by the reference's string hash.
// Bytes from 0x80 print as '?': the expected output stays valid UTF-8.
function text(k) { if (typeof k != "string") return "" + k; local s = ""; foreach (c in k) s += c < 0 ? "?" : c.tochar(); return s; }
function show(t) { local s = ""; foreach (k, v in t) s += text(k) + "=" + v + " "; print(s + "\n"); }
local t = {}
foreach (x in [1.5, 2.5, 1.0, 3.7, true, false]) t[x] <- typeof x;
show(t);
t = {}
foreach (x in [-1, -2, -100, 1000000, 0x7fffffff, -7, 0x7fffffffffffffff, -0x7fffffffffffffff - 1]) t[x] <- 1;
show(t);
t = {}
foreach (x in [-1.5, -2.5, 1e30, -0.5, 0.5, 16.0, 17.25, 1e-10]) t[x] <- 1;
show(t);
t = {}
foreach (x in ["hello", "world", "foo", "barbaz", "x", "yy", "\xe9t\xe9", "", "a longer string than thirty-two characters here"]) t[x] <- x.len();
show(t);
t = {}
foreach (x in [1, 1.0, "1", true, 0, 0.0, "0", false, 2, "2", 2.0]) t[x] <- typeof x;
show(t);
local mixed = clone t;
mixed[3] <- "three";
show(mixed);
foreach (k, v in mixed) print(k.tostring() + " ");
print("\n");
