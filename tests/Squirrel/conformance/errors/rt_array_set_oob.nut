local a = []; a[0] = 1;
