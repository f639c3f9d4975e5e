class C { }
local i = C();
C.x <- 1;
print("added\n");
C.y = 2;
