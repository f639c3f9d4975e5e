local values = [0, 1, -1, 0.0, 1.5, "a", "b", "", null, true, false];
foreach (a in values) {
  local line = "";
  foreach (b in values) {
    local r;
    try { r = (a < b) ? "<" : (a > b ? ">" : (a == b ? "=" : "?")); } catch (e) { r = "E"; }
    line += r;
  }
  print(line + "\n");
}
print((1 == 1.0) + " " + (0 == false) + " " + (null == false) + " " + ("1" == 1) + " " + (0 == null) + "\n");
print((1 <=> 2) + " " + ("b" <=> "a") + " " + (2.5 <=> 2.5) + " " + (1 <=> 1.5) + "\n");
try { print(1 < "a"); } catch (e) { print(e + "\n"); }
try { print(null < 1); } catch (e) { print(e + "\n"); }
try { print([] < []); } catch (e) { print(e + "\n"); }
try { print({} <=> {}); } catch (e) { print(e + "\n"); }
try { print(null <=> null); } catch (e) { print(e + "\n"); }
try { print(1 <= null); } catch (e) { print(e + "\n"); }
try { print(true > false); } catch (e) { print(e + "\n"); }
local t = {}; local u = t;
print((t == u) + " " + (t == {}) + " " + ([] == []) + " " + (t != u) + "\n");
