/* a comment
   over lines */ local s = @"verbatim
string"; print(s + "\n");
local y = ;
