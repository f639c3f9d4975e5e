const X = 1;
X = 2;
