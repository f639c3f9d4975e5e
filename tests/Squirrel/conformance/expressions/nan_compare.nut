// A NaN compares as greater than any number, and a number as greater than NaN: <=> gives 1 both ways.
local n = log(-2.5);
print((0.1 > n) + " " + (0.1 < n) + " " + (0.1 >= n) + " " + (0.1 <= n) + " " + (n > 0.1) + " " + (n < 0.1) + " " + (0.1 <=> n) + " " + (n <=> 0.1) + " " + (n == n) + " " + (1 > n) + " " + (n > 1) + "\n");
