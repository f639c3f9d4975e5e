function side(x) { print("side " + x + "\n"); return x; }
print((side(0) && side(1)) + "\n");
print((side(1) && side(2)) + "\n");
print((side(0) || side(3)) + "\n");
print((side(null) || side(false)) + "\n");
print((side("") && side(5)) + "\n");
print((!side(0.0)) + " " + (!"") + " " + (![]) + " " + (!{}) + "\n");
print((1 ? "t" : "f") + (0 ? "t" : "f") + (0.0 ? "t" : "f") + ("" ? "t" : "f") + (null ? "t" : "f") + "\n");
local x = 5;
print((x > 3 ? x < 10 ? "mid" : "high" : "low") + "\n");
