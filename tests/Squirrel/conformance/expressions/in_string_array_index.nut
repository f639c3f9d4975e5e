// `in` on strings takes the indexes reading accepts, negative ones counting from the end; on
// arrays only 0 to len - 1. Float keys count by their integer part.
foreach (k in [-4, -3, -2.5, -1, -1.0, 0, 0.5, 1, 2, 3, "a", null, true]) {
  local r = [];
  foreach (s in ["", "a", "abc"]) r.append(k in s);
  foreach (a in [[], [1], [1, 2, 3]]) r.append(k in a);
  print(k + ": " + r.reduce(@(x, y) x + " " + y) + "\n");
}
