for (local i = 0; i < 3; i++) print(i);
print("\n");
local i = 0;
while (i < 10) { i++; if (i % 2) continue; if (i > 6) break; print(i); }
print("\n");
do { print(i); i--; } while (i > 7);
print("\n");
for (;;) { i++; if (i > 12) break; }
print(i + "\n");
if (i == 13) print("yes\n"); else print("no\n");
if (0) print("a\n"); else if (null) print("b\n"); else print("c\n");
local n = 0;
for (local a = 0; a < 3; a++) for (local b = 0; b < 3; b++) { if (b == 2) break; n++; }
print(n + "\n");
