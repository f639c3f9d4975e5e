print("a\n");
return 5;
print("b\n");
