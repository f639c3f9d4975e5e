print("abc"[-1]);
