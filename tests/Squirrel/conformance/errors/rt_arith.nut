print(1 + null);
