print("ok\n");
local y = 2 ;
