// The class escapes of regexp, the balanced match \m and the word boundaries (words are runs of
// non-space bytes there), each through match, search and capture; empty captures read [0,0].
function show(pattern, subject) {
    local r = regexp(pattern);
    local s = pattern + " | " + subject + " | ";
    s += r.match(subject) + " | ";
    local f = r.search(subject);
    s += (f ? f.begin + "-" + f.end : "null") + " | ";
    local c = r.capture(subject);
    if (c) foreach (p in c) s += "[" + p.begin + "," + p.end + "]";
    else s += "null";
    print(s + "\n");
}
local subjects = ["hello world", "  a1_b2 C3!", "abc(def(gh)i)jk", "x = (1 + (2 * 3)) - (4)", "UPPER lower 0x1F\t\n", "a.b,c;d", "", "((unbalanced)", "\x01\x02ab"];
foreach (p in ["\\w+", "\\W+", "\\s+", "\\S+", "\\d+", "\\D+", "\\x+", "\\X+", "\\c+", "\\C+", "\\p+", "\\P+", "\\l+", "\\u+", "\\a+", "\\A+",
               "\\bw", "\\Bo", "o\\b", "\\b", "\\B", "\\m()", "(\\m())", "\\m[]", "a\\m()", "\\m()k", "[\\w.]+", "[\\d\\s]+", "(\\w+)\\s(\\w+)"])
    foreach (s in subjects) show(p, s);
show("(a*)b", "xb");
show("x(a*)b", "xb");
show("$", "abc");
show("x*", "");
show("x*", "abc");
show("c$", "abc");
show("\\b", "a b");
show("\\b", " a");
show("\\b", "ab  ");
show("\\B", "a b");
show("\\B", "  ");
show("a\\b", "a-b");
show("a\\b", "a b");
show("-\\b", "a-b");
show("\\bb", "a-b");
show("\\bb", "a b");
show("b\\b", "ab");
try { local r = regexp("\\m"); print(r.search("a<b<c>>y x<>y (x)") ? "found\n" : "none\n"); local c = r.capture("x<a>y"); print(c ? c.len() + "\n" : "nocap\n"); } catch (e) print("err " + e + "\n");
try { local r = regexp("\\m("); print(r.search("a<b<c>>y x<>y (x)") ? "found\n" : "none\n"); local c = r.capture("x<a>y"); print(c ? c.len() + "\n" : "nocap\n"); } catch (e) print("err " + e + "\n");
try { local r = regexp("\\m"""); print(r.search("a<b<c>>y x<>y (x)") ? "found\n" : "none\n"); local c = r.capture("x<a>y"); print(c ? c.len() + "\n" : "nocap\n"); } catch (e) print("err " + e + "\n");
try { local r = regexp("\\m()+"); print(r.search("a<b<c>>y x<>y (x)") ? "found\n" : "none\n"); local c = r.capture("x<a>y"); print(c ? c.len() + "\n" : "nocap\n"); } catch (e) print("err " + e + "\n");
try { local r = regexp("x\\m<>y"); print(r.search("a<b<c>>y x<>y (x)") ? "found\n" : "none\n"); local c = r.capture("x<a>y"); print(c ? c.len() + "\n" : "nocap\n"); } catch (e) print("err " + e + "\n");
try { local r = regexp("\\m\\(\\)"); print(r.search("a<b<c>>y x<>y (x)") ? "found\n" : "none\n"); local c = r.capture("x<a>y"); print(c ? c.len() + "\n" : "nocap\n"); } catch (e) print("err " + e + "\n");
