// Deleting keys: chains keep their links, a table shrinks once a quarter full, and a cleared
// table starts again at half its size.
function show(t) { local s = ""; foreach (k, v in t) s += k + " "; print(s + "\n"); }
local t = {}
for (local i = 0; i < 20; i++) t[i] <- i;
for (local i = 0; i < 17; i++) delete t[i];
show(t);
t[35] <- 1; t[67] <- 1; t[3] <- 1;
show(t);
t = {}
t[1.0] <- 1; t[1.5] <- 2; t[1.25] <- 3;
delete t[1.0];
show(t);
t[2.0] <- 4; t[1.0] <- 5;
show(t);
t = {}
for (local i = 0; i < 20; i++) t[i * 3] <- i;
t.clear();
foreach (k in [5, 13, 21, 29, 37]) t[k] <- 1;
show(t);
t = {a = 1, b = 2, c = 3, d = 4, e = 5, f = 6}
foreach (k in ["b", "d", "f"]) delete t[k];
show(t);
t.g <- 7; t.b <- 8;
show(t);
t = {}
for (local i = 0; i < 50; i++) t["k" + i] <- i;
local keys = [];
foreach (k, v in t) keys.append(k);
foreach (i, k in keys) if (i % 3) delete t[k];
show(t);
t = {}
t[0] <- 0; t[1] <- 1; t[2] <- 2; t[7] <- 7;
delete t[0];
t[11] <- 11;
show(t);
