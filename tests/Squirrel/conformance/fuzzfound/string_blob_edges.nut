// Differences the differential fuzzer found in the string and blob libraries
print(escape("ab\ncd\tef\x01g") + "|" + escape("q\"\\'") + "\n");
foreach (s in ["", ",", "a,", ",a", ",,", "a,b,,c"]) {
  local parts = split(s, ","), t = parts.len() + ":";
  foreach (p in parts) t += "[" + p + "]";
  print(t + "\n");
}
try { split("abc", ""); } catch (e) { print(e + "\n"); }
print(swap2(-1) + " " + swap2(0x0080) + " " + swap4(-1) + " " + swap4(0x80) + "\n");
try { blob(-1); } catch (e) { print(e + "\n"); }
