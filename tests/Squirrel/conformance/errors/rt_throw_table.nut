throw {a = 1};
