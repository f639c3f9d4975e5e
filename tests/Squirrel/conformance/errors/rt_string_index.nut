print("abc"[10]);
