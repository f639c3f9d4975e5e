print("a".slice());
