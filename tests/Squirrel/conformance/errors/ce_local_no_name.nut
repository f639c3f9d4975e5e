local = 5;
