function thrower(v) { throw v; }
foreach (v in ["str", 5, 1.5, null, [1], {a = 1}]) {
  try { thrower(v); } catch (e) { print(typeof e + " " + (type(e) == "string" ? e : "") + "\n"); }
}
try { try { throw "inner"; } catch (e) { throw e + "+outer"; } } catch (e) { print(e + "\n"); }
function f() { try { return 1; } catch (e) { return 2; } }
print(f() + "\n");
local r = "";
for (local i = 0; i < 3; i++) { try { if (i == 1) throw "x"; r += i; } catch (e) { r += e; continue; } r += "."; }
print(r + "\n");
try { local a = 1 / 0; } catch (e) { print(e + "\n"); }
try { undefinedfunc(); } catch (e) { print(e + "\n"); }
try { local x = null; x(); } catch (e) { print(e + "\n"); }
try { "abc"(); } catch (e) { print(e + "\n"); }
print(getstackinfos(1) != null);
print("\n");
