// Commas between call arguments and array items are optional
function f(a, b) { return a + b; }
print(f(1 2) + "\n");
local a = [1 2 3];
print(a.len() + "\n");
local t = {a = 1 b = 2};
print(t.b + "\n");
class C { x = 1 y = 2 }
print(C().y + "\n");
print(f(1,));
