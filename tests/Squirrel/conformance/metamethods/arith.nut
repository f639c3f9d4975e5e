class V {
  x = 0; y = 0;
  constructor(a, b) { x = a; y = b; }
  function _add(o) { return V(x + o.x, y + o.y); }
  function _sub(o) { return V(x - o.x, y - o.y); }
  function _mul(o) { return typeof o == "integer" ? V(x * o, y * o) : V(x * o.x, y * o.y); }
  function _div(o) { return V(x / o, y / o); }
  function _modulo(o) { return V(x % o, y % o); }
  function _unm() { return V(-x, -y); }
  function _tostring() { return "(" + x + "," + y + ")"; }
  function _cmp(o) { return x <=> o.x; }
  function _typeof() { return "vector"; }
}
local a = V(1, 2), b = V(3, 4);
print((a + b) + " " + (b - a) + " " + (a * 3) + " " + (b / 2) + " " + (b % 2) + " " + (-a) + "\n");
print((a < b) + " " + (a > b) + " " + (a <= a) + " " + (a <=> b) + " " + typeof a + "\n");
print("text " + a + "\n");
print(a + " text\n");
local c = a; c += b; print(c + " " + a + "\n");
try { print(a + 1); } catch (e) { print(e + "\n"); }
print((a == V(1, 2)) + "\n");
