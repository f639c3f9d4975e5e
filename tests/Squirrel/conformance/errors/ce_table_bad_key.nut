local t = { 5 = 1 };
