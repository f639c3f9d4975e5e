local r = regexp("a(b+)c");
print(r.match("abbc") + " " + r.match("xabbcx") + " " + r.match("ac") + "\n");
local res = r.search("xxabbbc yy");
print(res.begin + " " + res.end + "\n");
local caps = r.capture("zabbcz");
foreach (c in caps) print(c.begin + "-" + c.end + " ");
print("\n");
print(r.subexpcount() + "\n");
print(r.search("nothing") + " " + r.capture("nothing") + "\n");
local r2 = regexp(@"^\d+$");
print(r2.match("12345") + " " + r2.match("12a") + "\n");
local r3 = regexp("[a-z]+");
local pos = 0, words = [];
local text = "one two  three";
while (true) { local m = r3.search(text, pos); if (m == null) break; words.append(text.slice(m.begin, m.end)); pos = m.end; }
foreach (w in words) print(w + ","); print("\n");
foreach (p in ["a|b", "(a)(b)?", "x*", "[^abc]", @"\w+\s", "a{2,3}", ".", "(?:ab)+", @"\bfoo"]) {
  local rx = regexp(p);
  print(p + " " + rx.match("ab") + " " + rx.subexpcount() + "\n");
}
foreach (bad in ["(", "[a", "a{", @"\", "a)"]) {
  try { regexp(bad); print(bad + " compiled\n"); } catch (e) { print(bad + " -> " + e + "\n"); }
}
try { r.search("abc", 100); } catch (e) { print(e + "\n"); }
