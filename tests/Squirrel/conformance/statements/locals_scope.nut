local a = 1;
{ local a = 2; print(a + "\n"); }
print(a + "\n");
function outer() { local x = 10; function inner() { return x; } return inner(); }
print(outer() + "\n");
local f = function() { return typeof a; };
print(f() + "\n");
g <- "global";
function readg() { return g; }
print(readg() + "\n");
local g = "local";
print(g + " " + ::g + " " + readg() + "\n");
const C1 = 5;
print(C1 + "\n");
local x = 1, y = x + 1, z;
print(x + " " + y + " " + z + "\n");
