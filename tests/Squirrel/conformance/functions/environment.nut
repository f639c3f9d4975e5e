function who() { return this; }
local env = {name = "env"};
print((who.bindenv(env)() == env) + "\n");
local t = {name = "t", f = who};
print((t.f() == t) + "\n");
print((who() == getroottable()) + "\n");
local c = compilestring("return this.name;");
print(c.call({name = "compiled"}) + "\n");
function setter() { x <- 5; }
local target = {};
setter.call(target);
print(target.x + "\n");
print(who.pcall({name = "p"}).name + "\n");
print(who.pacall([{name = "pa"}]).name + "\n");
local free = function() { return a + b; };
try { print(free.call({a = 1, b = 2}) + "\n"); } catch (e) { print(e + "\n"); }
