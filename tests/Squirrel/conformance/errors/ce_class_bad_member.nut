class C { 5 = 1; }
