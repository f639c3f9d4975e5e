local v1 = 1;
try { v1 <- casti2f(7); } catch (e) { print("E:" + e + "\n"); }
