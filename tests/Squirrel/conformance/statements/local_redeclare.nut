local a = 1;
local a = 2;
print(a + "\n");
function f(x) { local x = 5; return x; }
print(f(1) + "\n");
