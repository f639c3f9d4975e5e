// Closures stop repeating as soon as what follows them matches, alternatives are not retried,
// and a group captures the first time the match enters it: search, match and capture of each.
function ranges(c) {
  if (c == null) return "null";
  local s = "";
  foreach (p in c) s += "(" + p.begin + "," + p.end + ")";
  return s;
}
function show(pattern, subject) {
  local r = regexp(pattern);
  local found = r.search(subject);
  print(pattern + " on \"" + subject + "\": search " + (found ? found.begin + "-" + found.end : "null") +
        ", match " + r.match(subject) + ", capture " + ranges(r.capture(subject)) + "\n");
}
local cases = [
  [".*b", "abcb"], ["(a+)(a+)", "aaaa"], ["a*", "aaa"], ["a*b", "aaab"], ["a+$", "aaa"],
  ["(a*)a", "aaa"], ["a{2,3}a", "aaaaa"], ["a{2}", "aaa"], ["a{2,}b", "aaaab"], ["a{0,2}b", "aaab"],
  ["(ab|a)*c", "ababc"], ["(a|b)*b", "abab"], ["x(a*)(b*)y", "xaabby"], ["[a-z]+[0-9]", "abc1d2"],
  ["(.*)(.*)", "ab"], ["(a+)+b", "aab"], ["\\w+\\s", "ab cd "], ["(a*)b*c", "aabbc"], [".*$", "abc"],
  [".*c$", "abcabc"], ["(.*)c", "abcabc"], ["a?a", "a"], ["a?b", "ab"], ["(a)*", "aaa"], ["^(a+)*$", "aaa"],
  ["a.*", "xaby"], ["a*b*c", "aabbc"], ["(a|ab)c", "abc"], ["a*(b|c)", "aac"], ["(ab)+a", "ababa"],
  ["((a)(b))(c)", "abc"], ["(x)|(a)", "zab"], ["(?:(a)|(b))+", "ab"], ["a^b", "a^b"], ["\\d+\\.\\d*", "v12.5x"],
  ["(\\w+)=(\\w*)", "key=value;"], ["[^,]*,", "one,two,"], ["(\\m())+x", "(a)(b)x"], ["\\s*(\\w+)\\s*$", "  word  "],
  ["(a?)(a?)(a?)", "aa"], ["(a{1,2}){2}", "aaaa"], ["b*", "abc"], ["(b*)c", "bbc"],
];
foreach (c in cases) show(c[0], c[1]);
local r = regexp("^b");
print("start offset: " + (r.search("ab", 1) ? "found" : "null") + " " + ranges(r.capture("ab", 1)) + "\n");
r = regexp("(a)b");
print("reused: " + ranges(r.capture("ab")) + " " + ranges(r.capture("xab")) + " " + ranges(r.capture("zz")) + "\n");
