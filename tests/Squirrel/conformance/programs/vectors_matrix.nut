// Vectors with arithmetic metamethods, a matrix built on them, and delegation between tables,
// in the style of the language documentation's examples.
class Vector {
    x = 0.0;
    y = 0.0;
    z = 0.0;
    constructor(a = 0, b = 0, c = 0) { x = a; y = b; z = c; }
    function _add(o) return Vector(x + o.x, y + o.y, z + o.z);
    function _sub(o) return Vector(x - o.x, y - o.y, z - o.z);
    function _mul(o) {
        if (typeof o == "integer" || typeof o == "float") return Vector(x * o, y * o, z * o);
        return x * o.x + y * o.y + z * o.z;
    }
    function _div(k) return Vector(x / k, y / k, z / k);
    function _unm() return Vector(-x, -y, -z);
    function _modulo(o) return Vector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    function _cmp(o) { local a = this * this, b = o * o; return a < b ? -1 : a > b ? 1 : 0; }
    function _typeof() return "vector";
    function _tostring() return "(" + x + ", " + y + ", " + z + ")";
    function _get(k) {
        switch (k) {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case "length": return sqrt(this * this);
        }
        throw null;
    }
    function _set(k, v) {
        switch (k) {
        case 0: x = v; return;
        case 1: y = v; return;
        case 2: z = v; return;
        }
        throw null;
    }
}

local a = Vector(1, 2, 3), b = Vector(4, 5, 6);
print("a+b " + (a + b) + " a-b " + (a - b) + " a*2 " + (a * 2) + "\n");
print("dot " + (a * b) + " cross " + (a % b) + " -a " + (-a) + " b/2 " + (b / 2) + "\n");
print("typeof " + typeof a + " a<b " + (a < b) + " a>b " + (a > b) + " a<=>a " + (a <=> Vector(3, 2, 1)) + "\n");
print("a[1] " + a[1] + " length " + format("%.3f", Vector(3, 4, 0).length) + "\n");
a[2] = 10;
print("a " + a + "\n");
try { a[7] = 1; } catch (e) print("set error: " + e + "\n");
try { print(a.nothing + "\n"); } catch (e) print("get error: " + e + "\n");

class Matrix {
    rows = null;
    constructor(r) { rows = r; }
    function _mul(v) {
        if (v instanceof Matrix) {
            local out = [];
            foreach (r in rows) out.append(Vector(r * v.column(0), r * v.column(1), r * v.column(2)));
            return Matrix(out);
        }
        return Vector(rows[0] * v, rows[1] * v, rows[2] * v);
    }
    function column(i) return Vector(rows[0][i], rows[1][i], rows[2][i]);
    function transpose() return Matrix([column(0), column(1), column(2)]);
    function _tostring() {
        local s = "";
        foreach (i, r in rows) s += (i ? " / " : "") + r;
        return s;
    }
    static function identity() return Matrix([Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)]);
    static function rotationZ(quarterTurns) {
        local m = identity();
        for (local i = 0; i < quarterTurns; i++) m = Matrix([Vector(0, -1, 0), Vector(1, 0, 0), Vector(0, 0, 1)]) * m;
        return m;
    }
}

local m = Matrix([Vector(1, 2, 3), Vector(0, 1, 4), Vector(5, 6, 0)]);
print("m " + m + "\n");
print("m^T " + m.transpose() + "\n");
print("m*v " + (m * Vector(1, 1, 1)) + "\n");
print("m*I " + (m * Matrix.identity()) + "\n");
print("rot " + (Matrix.rotationZ(1) * Vector(1, 0, 0)) + " " + (Matrix.rotationZ(2) * Vector(1, 0, 0)) + "\n");

local sorted = [Vector(3, 0, 0), Vector(1, 1, 1), Vector(0, 0, 2), Vector(0, 1, 0)];
sorted.sort();
local s = "";
foreach (v in sorted) s += v + " ";
print("sorted " + s + "\n");

// Delegation: tables share behaviour through a delegate chain.
local base = {
    describe = function() { return name + " (" + kind() + ")"; },
    kind = function() { return "thing"; },
    _get = function(k) { return "<" + k + ">"; }
};
local animal = { kind = function() { return "animal"; } };
animal.setdelegate(base);
local dog = { name = "rex", sound = "woof" };
dog.setdelegate(animal);
print(dog.describe() + " " + dog.sound + " " + dog.missing + "\n");
print((dog.getdelegate() == animal) + " " + ("kind" in dog) + " " + dog.rawin("kind") + "\n");
local cat = { name = "tom" }.setdelegate(animal);
cat.kind <- function() { return "cat"; };
print(cat.describe() + " " + dog.describe() + "\n");
foreach (k, v in dog) print(k + " ");
print("\n");
local counter = { count = 0, _newslot = 1 };
counter.setdelegate({ _newslot = function(k, v) { print("new slot " + k + "\n"); rawset(k, v * 10); } });
counter.total <- 5;
print(counter.total + " " + counter._newslot + "\n");
