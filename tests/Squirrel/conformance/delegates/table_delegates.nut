local base = {greet = function() { return "hi " + name; }, shared = 1};
local obj = {name = "bob"}.setdelegate(base);
print(obj.greet() + " " + obj.shared + " " + (obj.getdelegate() == base) + "\n");
print(obj.rawin("shared") + " " + ("shared" in obj) + "\n");
try { print(obj.rawget("shared")); } catch (e) { print(e + "\n"); }
obj.shared = 5;
print(obj.shared + " " + base.shared + "\n");
obj.setdelegate(null);
print((obj.getdelegate() == null) + "\n");
try { print(obj.greet()); } catch (e) { print(e + "\n"); }
local d = {}.setdelegate({_get = function(k) { return k + "?"; }});
print(d.len() + " " + d.keys().len() + " " + d.foo + " " + d.rawin("len") + "\n");
try { {}.setdelegate(5); } catch (e) { print(e + "\n"); }
local loop1 = {}, loop2 = {};
loop1.setdelegate(loop2);
try { loop2.setdelegate(loop1); print("loop set\n"); } catch (e) { print(e + "\n"); }
