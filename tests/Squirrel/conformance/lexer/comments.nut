# hash comment
/* block
   comment */ print("a\n"); // line comment
/* nested /* not nested */ print("b\n");
local x = 1 /* inline */ + 2;
print(x + "\n");
print(__LINE__ + " " + __FILE__ + "\n");
