// A tail-recursive state machine, coroutines passing values both ways, and generators inside
// classes, in the style of the language documentation's examples.
function tokenize(text) {
    local tokens = [];
    local state = "start", current = "";
    local i = 0;
    // each state is a function returning the next state: the loop is the machine
    local states = {
        start = function(c) {
            if (c == null) return "done";
            if (c == ' ') return "start";
            current = c.tochar();
            return c >= '0' && c <= '9' ? "number" : "word";
        },
        number = function(c) {
            if (c != null && c >= '0' && c <= '9') { current += c.tochar(); return "number"; }
            tokens.append(current.tointeger());
            return c == null ? "done" : c == ' ' ? "start" : (current = c.tochar(), "word");
        },
        word = function(c) {
            if (c != null && c != ' ') { current += c.tochar(); return "word"; }
            tokens.append(current);
            return c == null ? "done" : "start";
        }
    };
    while (state != "done") {
        local c = i < text.len() ? text[i] : null;
        i++;
        state = states[state].call(this, c);
    }
    return tokens;
}
local tokens = tokenize("let x1 = 42 + y * 7 end");
foreach (t in tokens) print(typeof t + ":" + t + " ");
print("\n");

// Tail calls: `return f(...)` of a deep recursion.
function countdown(n, acc) {
    if (n == 0) return acc;
    return countdown(n - 1, acc + n);
}
print("countdown " + countdown(5000, 0) + "\n");
function even(n) { if (n == 0) return true; return odd(n - 1); }
function odd(n) { if (n == 0) return false; return even(n - 1); }
print("even 1000 " + even(1000) + " odd 777 " + odd(777) + "\n");

// Coroutines: a consumer thread fed by the main program.
local consumer = newthread(function(first) {
    local total = first;
    local seen = 1;
    while (true) {
        local next = suspend(total);
        if (next == null) break;
        total += next;
        seen++;
    }
    return "seen " + seen + " total " + total;
});
print("start " + consumer.call(1) + "\n");
foreach (v in [2, 3, 4]) print("running " + consumer.wakeup(v) + " status " + consumer.getstatus() + "\n");
print("end " + consumer.wakeup(null) + " status " + consumer.getstatus() + "\n");

// Generators inside classes, resumed by hand and by foreach.
class Range {
    from = 0;
    to = 0;
    step = 1;
    constructor(a, b, s = 1) { from = a; to = b; step = s; }
    function each() { for (local i = from; i < to; i += step) yield i; return "finished"; }
    function pairs() { for (local i = from; i + step < to; i += step) yield [i, i + step]; }
    static function fib() { local a = 0, b = 1; while (true) { yield a; local t = a + b; a = b; b = t; } }
}
local r = Range(0, 10, 3);
local g = r.each();
print(resume g + " " + resume g + " " + g.getstatus() + "\n");
foreach (v in g) print("rest " + v + "\n");
print("after " + g.getstatus() + "\n");
local span = Range(1, 5); // held here: the reference's generator does not keep `this` alive
foreach (p in span.pairs()) print(p[0] + "-" + p[1] + " ");
print("\n");
local f = Range.fib();
local fibs = [];
for (local i = 0; i < 15; i++) fibs.append(resume f);
print(fibs.reduce(@(a, b) a + "," + b) + "\n");
try { resume g; } catch (e) print("resume error: " + e + "\n");

// A traffic light as a table of states, each naming its successor and duration.
enum Light { Red, Green = 10, Yellow, Off = -1 }
local machine = {
    [Light.Red] = { next = Light.Green, time = 30 },
    [Light.Green] = { next = Light.Yellow, time = 25 },
    [Light.Yellow] = { next = Light.Red, time = 5 }
};
local light = Light.Red, elapsed = 0;
for (local step = 0; step < 7; step++) {
    elapsed += machine[light].time;
    switch (light) {
    case Light.Red: print("red "); break;
    case Light.Green: print("green "); break;
    case Light.Yellow: print("yellow "); break;
    default: print("? ");
    }
    light = machine[light].next;
}
print(elapsed + " " + Light.Yellow + "\n");
foreach (k, v in machine) print(k + "->" + v.next + " ");
print("\n");
