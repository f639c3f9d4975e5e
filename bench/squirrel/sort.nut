local a = [], x = 12345;
for (local i = 0; i < 300000; i++) { x = (x * 1103515245 + 12345) % 2147483648; a.append(x); }
a.sort(@(p, q) p <=> q);
return a[0];
