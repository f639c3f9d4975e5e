local t = {a = 1};
t.a += 5; t.a -= 2; t.a *= 3; t.a /= 4; t.a %= 2;
print(t.a + "\n");
local arr = [1, 2, 3];
arr[0] += 10; arr[1] *= arr[2]; arr[2]--;
print(arr[0] + " " + arr[1] + " " + arr[2] + "\n");
local s = "a"; s += "b"; s += 1; print(s + "\n");
t.b <- 7; print(t.b + "\n");
local q = t.c <- 9; print(q + "\n");
local r = (t.a = 42); print(r + " " + t.a + "\n");
::glob <- 3; glob += 1; print(glob + "\n");
print((arr[1]++) + " " + arr[1] + " " + (++arr[1]) + "\n");
print((t.a--) + " " + t.a + "\n");
try { t.zz = 1; } catch (e) { print(e + "\n"); }
try { t.zz += 1; } catch (e) { print(e + "\n"); }
try { t.zz++; } catch (e) { print(e + "\n"); }
try { nothere = 1; } catch (e) { print(e + "\n"); }
