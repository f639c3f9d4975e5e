local t = {}; delete t.x;
