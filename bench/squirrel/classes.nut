class Shape { x = 0; y = 0; constructor(a, b) { x = a; y = b; } function area() { return 0; } function move(dx, dy) { x += dx; y += dy; } }
class Rect extends Shape { w = 0; h = 0; constructor(a, b, c, d) { base.constructor(a, b); w = c; h = d; } function area() { return w * h; } }
class Circle extends Shape { r = 0; constructor(a, b, c) { base.constructor(a, b); r = c; } function area() { return 3 * r * r; } }
local shapes = [];
for (local i = 0; i < 2000; i++) shapes.append(i % 2 ? Rect(i, i, i % 7, i % 5) : Circle(i, -i, i % 9));
local total = 0, rects = 0;
for (local round = 0; round < 100; round++) {
    foreach (s in shapes) {
        s.move(1, -1);
        total += s.area() + s.x - s.y;
        if (s instanceof Rect) rects++;
    }
}
return total + rects;
