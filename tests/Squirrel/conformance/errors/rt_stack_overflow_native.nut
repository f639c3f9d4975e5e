local t = {}; t.setdelegate(t); print(t.x);
