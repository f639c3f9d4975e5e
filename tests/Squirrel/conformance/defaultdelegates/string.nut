local s = "Hello World";
print(s.len() + " " + s.toupper() + " " + s.tolower() + "\n");
print(s.slice(0, 5) + "|" + s.slice(6) + "|" + s.slice(-5) + "|" + s.slice(-5, -2) + "|" + s.slice(3, 3) + "|\n");
try { s.slice(5, 2); } catch (e) { print(e + "\n"); }
try { s.slice(0, 100); } catch (e) { print(e + "\n"); }
try { s.slice(-100); } catch (e) { print(e + "\n"); }
print(s.find("o") + " " + s.find("o", 5) + " " + s.find("zz") + " " + s.find("") + " " + s.find("H", 0) + "\n");
try { print(s.find("o", 100)); } catch (e) { print(e + "\n"); }
try { print(s.find("o", -1)); } catch (e) { print(e + "\n"); }
foreach (v in ["12", "-5", "0x10", "1.5", "abc", "", " 7", "7 ", "1e3", "12abc", "+3"]) {
  local i, f;
  try { i = v.tointeger(); } catch (e) { i = "E:" + e; }
  try { f = v.tofloat(); } catch (e) { f = "E:" + e; }
  print("'" + v + "' -> " + i + " / " + f + "\n");
}
print("ff".tointeger(16) + " " + "777".tointeger(8) + " " + "z".tointeger(36) + "\n");
try { print("12".tointeger(1)); } catch (e) { print(e + "\n"); }
print("abc".tostring() + " " + typeof "x".weakref() + "\n");
