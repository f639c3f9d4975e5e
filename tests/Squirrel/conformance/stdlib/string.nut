print(format("%d|%5d|%-5d|%05d|%x|%X|%o|%c|%s|%10s|%-10s|%.2s|%%\n", 42, 42, 42, 42, 255, 255, 8, 65, "str", "r", "l", "abcdef"));
print(format("%f|%.2f|%10.3f|%e|%g|%G|%5.1f\n", 3.14159, 3.14159, 3.14159, 31415.9, 0.0001, 1e20, -2.25));
print(format("%d %s %f", 1.9, 12, 3) + "\n");
try { format("%d", "x"); } catch (e) { print(e + "\n"); }
try { format("%s"); } catch (e) { print(e + "\n"); }
try { format("%q", 1); } catch (e) { print(e + "\n"); }
try { format("%s", []); } catch (e) { print(e + "\n"); }
print(strip("  a b  ") + "|" + lstrip("  a ") + "|" + rstrip(" a  ") + "|" + strip("") + "|\n");
foreach (parts in [split("a,b,,c", ","), split("a b;c", " ;"), split("", ","), split(",,", ","), split("abc", "")]) {
  local s = parts.len() + ":"; foreach (p in parts) s += "[" + p + "]"; print(s + "\n");
}
print(escape("a\"b\\c\nd\te\x01\x7f") + "\n");
print(startswith("hello", "he") + " " + startswith("hello", "lo") + " " + endswith("hello", "lo") + " " + endswith("lo", "hello") + " " + startswith("", "") + "\n");
print(format("%s %s", "a", true) + "\n");
print(format("%5.2s|", "abc") + format("%+d %+d", 5, -5) + format("% d", 5) + format("%#x %#o", 255, 8) + "\n");
print(format("%i %u", 3, 4) + "\n");
