class C { constructor() { return 5; } }
print(typeof C());
