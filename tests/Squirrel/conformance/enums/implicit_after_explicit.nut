// The implicit counter numbers only the members without a value, also as seen by switch.
enum E { A, B = 5, C, D = "str", F, G = -3, H = 1.5, I }
print(E.A + " " + E.B + " " + E.C + " " + E.D + " " + E.F + " " + E.G + " " + E.H + " " + E.I + "\n");
function name(v) {
    switch (v) {
    case E.A: return "A";
    case E.B: return "B";
    case E.F: return "F";
    case E.G: return "G";
    case E.I: return "I";
    default: return "?";
    }
}
foreach (v in [0, 1, 2, 3, 4, 5, -3, 1.5]) print(name(v) + " ");
print("\n");
enum Colour { red = 10, green, blue = 20, alpha }
print(Colour.red + " " + Colour.green + " " + Colour.blue + " " + Colour.alpha + "\n");
const K = 7;
enum Z { P = 2, Q, R = 8, S, T }
print(Z.P + Z.Q + Z.R + Z.S + Z.T + "\n");
local s = ""; foreach (k, v in getconsttable().Z) s += k + "=" + v + " "; print(s + "\n");
local s2 = ""; foreach (k, v in getconsttable().E) s2 += k + "=" + v + " "; print(s2 + "\n");
