else print(1);
