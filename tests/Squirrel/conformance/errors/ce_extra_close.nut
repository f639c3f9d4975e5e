print(1));
