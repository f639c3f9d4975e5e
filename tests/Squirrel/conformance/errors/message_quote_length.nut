// Error messages quote at most 50 bytes of a string: comparisons and missing indexes of every kind.
local long = "0123456789012345678901234567890123456789012345678901234567890123456789";
foreach (value in [long, long.slice(0, 50), long.slice(0, 51), [1, 2], 1.5]) {
  try { print(1 < value); } catch (e) print(e + "\n");
  try { print(value <=> 1); } catch (e) print(e + "\n");
}
class C {}
local c = C();
foreach (f in [@() {}[long], @() {}[long] = 1, @() c[long], @() c[long] = 1, @() [][long], @() "x"[long],
               @() delete {}[long], @() C[long], @() ::getroottable()[long], @() (1)[long]]) {
  try { f(); print("ok\n"); } catch (e) print(e + "\n");
}
local cut = "abc" + long;
print(cut.slice(0, 3) < cut);
print("\n");
print(cut < 2);
