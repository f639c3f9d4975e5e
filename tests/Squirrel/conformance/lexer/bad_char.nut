print("before\n");
local x = 1 $ 2;
