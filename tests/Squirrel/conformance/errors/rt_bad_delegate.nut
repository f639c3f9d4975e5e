local t = {}; t.setdelegate([]);
