function counter() { local n = 0; return function() { return ++n; }; }
local c1 = counter(), c2 = counter();
print(c1() + " " + c1() + " " + c2() + "\n");
local fs = [];
for (local i = 0; i < 3; i++) fs.append(function() { return i; });
foreach (f in fs) print(f() + " ");
print("\n");
local fs2 = [];
foreach (i, v in [5, 6, 7]) fs2.append(@() v * 10);
foreach (f in fs2) print(f() + " ");
print("\n");
local shared = 1;
local get = function() { return shared; };
local set = function(v) { shared = v; };
set(42); print(get() + " " + shared + "\n");
local lam = @(a, b) a + b;
print(lam(2, 3) + "\n");
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
print(fib(20) + "\n");
local bound = function() { return this.v; }.bindenv({v = "env"});
print(bound() + "\n");
local t = {v = "t", f = function() { return this.v; }};
print(t.f() + " " + t.f.call({v = "other"}) + " " + t.f.acall([{v = "ac"}]) + "\n");
