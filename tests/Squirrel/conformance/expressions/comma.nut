local x, y;
x = 1, y = 2;
print(x + " " + y + "\n");
for (local i = 0, j = 10; i < j; i += 3, j -= 2) print(i + ":" + j + " ");
print("\n");
local z = (1, 2, 3);
print(z + "\n");
local a = 0, b = 0;
for (a = 1, b = 5; a < b; a++, b--) {}
print(a + " " + b + "\n");
