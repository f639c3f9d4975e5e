try { }
print(1);
