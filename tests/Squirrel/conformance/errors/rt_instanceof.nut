print(1 instanceof 2);
