const X = 1;
const X = 2;
print(X);
