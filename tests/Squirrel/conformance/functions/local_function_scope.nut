// A local function is not yet visible inside its own body: the name there is a global.
local function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
try { print(fact(5) + "\n"); } catch (e) print("err " + e + "\n");
function fact(n) { return n <= 1 ? 1 : n * 10; }
print(fact(5) + "\n");
local function fact2(n) return n;
print(fact2(3) + "\n");
local x = 1;
local function getx() return x;
print(getx() + "\n");
