function sw(x) {
  local out = "";
  switch (x) {
    case 1: out += "one";
    case 2: out += "two"; break;
    case "s": out += "str"; break;
    case 1.5: out += "float"; break;
    case null: out += "null"; break;
    default: out += "default";
  }
  return out;
}
foreach (v in [1, 2, 3, "s", 1.5, null, true]) print(sw(v) + "\n");
local k = 5;
switch (k) { case k: print("self\n"); break; }
switch (k) { }
switch (k) { default: print("only default\n"); }
local count = 0;
for (local i = 0; i < 4; i++) {
  switch (i) { case 1: continue; case 2: break; default: count += 10; }
  count++;
}
print(count + "\n");
