local x = clone print;
print(typeof x);
