// Tables filled by `<-` in loops keep the reference's order through several growths.
function show(t) { local s = ""; foreach (k, v in t) s += k + " "; print(s + "\n"); }
local t = {}
for (local i = 0; i < 40; i++) { t[i * 7 % 23] <- i; if (i == 3 || i == 7 || i == 15 || i == 31) show(t); }
show(t);
t = {}
for (local i = 60; i >= 0; i -= 3) t[i] <- i;
show(t);
t = {}
for (local i = 0; i < 70; i++) t["key" + i] <- i;
show(t);
t = {}
for (local i = 0; i < 30; i++) t[i * 1000003] <- i;
show(t);
t = {}
foreach (w in split("the quick brown fox jumps over the lazy dog and runs far away from here", " ")) {
    if (w in t) t[w]++; else t[w] <- 1;
}
foreach (k, v in t) print(k + ":" + v + " "); print("\n");
local sum = 0;
for (local i = -20; i < 20; i++) t[i] <- i;
show(t);
