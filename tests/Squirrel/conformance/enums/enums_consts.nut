enum Color { Red, Green = 5, Blue, Name = "n", F = 1.5, Neg = -3 }
print(Color.Red + " " + Color.Green + " " + Color.Blue + " " + Color.Name + " " + Color.F + " " + Color.Neg + "\n");
const K = 10;
const S = "str";
const FL = -2.5;
const B = true;
print(K + " " + S + " " + FL + " " + B + "\n");
print(getconsttable().K + " " + typeof getconsttable().Color + "\n");
enum E2 { A = K, B }
print(E2.A + " " + E2.B + "\n");
local x = Color.Green;
switch (x) { case Color.Green: print("green\n"); break; }
print(typeof Color.Red + "\n");
function usesconst() { return K * 2; }
print(usesconst() + "\n");
