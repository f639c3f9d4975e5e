class C { </ a = [] /> x = 1; }
