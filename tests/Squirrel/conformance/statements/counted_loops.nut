// Counted loops in every shape the step and test can take: up and down, integer and float
// counters, bounds from constants and literals, `continue`, a body that moves the counter, a step
// that is more than `i++`, and a counter that stops being a number.
local out = [];
for (local i = 0; i < 5; i++) out.append(i);
print(out.len() + " " + out[4] + "\n");

local down = "";
for (local i = 5; i > 0; i--) down += i;
print(down + "\n");

local halves = "";
for (local f = 0.5; f < 3; f++) halves += f + " ";
print(halves + "\n");

local big = 0;
for (local i = 2147483640; i <= 2147483650; i++) big++;
print(big + "\n");

const LIMIT = 4;
local c = 0;
for (local i = 0; i < LIMIT; i++) c += i;
print(c + "\n");

local odd = "";
for (local i = 0; i < 10; i++) { if (i % 2 == 0) continue; odd += i; }
print(odd + "\n");

local skip = "";
for (local i = 0; i < 10; i++) { skip += i; i++; }
print(skip + "\n");

local twice = "";
for (local i = 0; i < 10; i++, i++) twice += i;
print(twice + "\n");

local nested = 0;
for (local i = 0; i < 4; i++)
    for (local j = i; j >= 0; j--)
        nested += j;
print(nested + "\n");

local never = 0;
for (local i = 10; i < 5; i++) never++;
print(never + "\n");

local untilEqual = "";
for (local i = 0; i != 3; i++) untilEqual += i;
print(untilEqual + "\n");

function countTo(n) {
    local s = 0;
    for (local i = 1; i <= n; i++) s += i;
    return s;
}
print(countTo(100) + "\n");

local caught = "";
try {
    for (local i = 0; i < 3; i++) { caught += i; if (i == 1) i = "x"; }
} catch (e) {
    caught += " " + e;
}
print(caught + "\n");

for (local i = 0; i < 3; i++) { if (i == 2) i = null; }
