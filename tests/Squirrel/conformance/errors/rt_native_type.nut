print("abc".slice("x"));
