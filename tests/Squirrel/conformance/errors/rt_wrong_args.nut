function f(a, b, c) {}
print("x\n");
f(1, 2);
