// Sorting leaves elements that compare equal, and the comparison function's calls, where the stock
// library leaves them: records sorted by a key with many ties, a count of the calls, a comparison
// returning floats, and one that is not a consistent order.
local records = [], x = 7;
for (local i = 0; i < 200; i++) {
    x = (x * 1103515245 + 12345) % 2147483648;
    records.append({key = x % 13, id = i});
}
local calls = 0;
records.sort(function(p, q) { calls++; return p.key <=> q.key; });
local order = "";
foreach (r in records) order += r.id + ",";
print(order + "\n" + calls + " calls\n");

local scaled = [0.5, 2.25, -1.0, 2.0, 0.25, 9.5];
scaled.sort(@(p, q) (p - q) * 10.0);
foreach (v in scaled) print(v + " ");
print("\n");

local mixed = [5, 3.5, "x", 1, 2, 9, 0];
mixed.sort(@(p, q) typeof p == typeof q ? (p < q ? -1 : 1) : 0);
foreach (v in mixed) print(v + " ");
print("\n");

local byBool = [4, 1, 3, 1, 2, 5, 4];
byBool.sort(@(p, q) p > q);
foreach (v in byBool) print(v);
print("\n");

local same = [];
for (local i = 0; i < 50; i++) same.append([i % 3, i]);
same.sort(@(p, q) p[0] <=> q[0]);
foreach (v in same) print(v[1] + " ");
print("\n");
