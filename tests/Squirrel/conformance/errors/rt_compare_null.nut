print(null > 1);
