print(abs(-5) + " " + abs(5) + " " + fabs(-2.5) + "\n");
print(sqrt(16) + " " + pow(2, 10) + " " + exp(0) + " " + log(1) + " " + log10(1000) + "\n");
print(sin(0) + " " + cos(0) + " " + tan(0) + " " + asin(1) + " " + acos(1) + " " + atan(1) + " " + atan2(1, 1) + "\n");
print(floor(2.7) + " " + ceil(2.2) + " " + floor(-2.5) + " " + ceil(-2.5) + " " + typeof floor(1.5) + "\n");
print(PI + " " + RAND_MAX + "\n");
srand(1); local r = rand(); print((r >= 0 && r <= RAND_MAX) + " " + typeof r + "\n");
print(abs(-2147483647) + " " + typeof abs(-1.5) + " " + abs(-1.5) + "\n");
try { sqrt("x"); } catch (e) { print(e + "\n"); }
try { abs(); } catch (e) { print(e + "\n"); }
print(sqrt(-1) + " " + log(0) + " " + pow(0, -1) + "\n");
print(fabs(3) + " " + typeof fabs(3) + " " + sqrt(2) + "\n");
