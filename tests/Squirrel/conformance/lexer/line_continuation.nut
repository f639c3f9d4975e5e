local s = "a\
b";
print(s);
