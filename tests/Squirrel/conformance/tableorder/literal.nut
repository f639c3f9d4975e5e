// Tables built by literal iterate in the reference's node order: the literal sizes the table for
// its keys, strings hash from their last characters.
function show(t) { local s = ""; foreach (k, v in t) s += k + "=" + v + " "; print(s + "\n"); }
show({a = 1, b = 2, c = 3});
show({a = 1, b = 2, c = 3, d = 4, e = 5});
show({one = 1, two = 2, three = 3, four = 4, five = 5, six = 6, seven = 7});
show({name = "box", width = 10, height = 20, depth = 5, colour = "red", weight = 1.5, visible = true});
show({[1] = "a", [2] = "b", [3] = "c", [10] = "d", [-1] = "e"});
show({["x"] = 1, ["longer key"] = 2, ["a key longer than thirty-two characters, sampled"] = 3});
show({"json": 1, "style": 2, "keys": 3});
show({});
local t = {alpha = 1, beta = 2, gamma = 3}
t.delta <- 4;
show(t);
t.epsilon <- 5;
show(t);
