print("abc".tointeger());
