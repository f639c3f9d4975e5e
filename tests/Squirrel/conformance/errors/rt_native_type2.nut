local a = [1]; a.insert("x", 1);
