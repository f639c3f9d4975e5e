function worker(a, b) {
  print("start " + a + " " + b + "\n");
  local got = suspend("first");
  print("got " + got + "\n");
  got = suspend("second");
  return "end " + got;
}
local th = newthread(worker);
print(th.getstatus() + "\n");
local r = th.call(1, 2);
print(r + " " + th.getstatus() + "\n");
r = th.wakeup("w1");
print(r + "\n");
r = th.wakeup("w2");
print(r + " " + th.getstatus() + "\n");
try { th.wakeup(); } catch (e) { print(e + "\n"); }
local t2 = newthread(function() { throw "boom"; });
try { t2.call(); } catch (e) { print("caught " + e + " " + t2.getstatus() + "\n"); }
local t3 = newthread(function() { suspend(); return 7; });
t3.call();
print(t3.getstatus() + " " + t3.wakeup() + "\n");
local t4 = newthread(function(x) { local y = suspend(x * 2); return y; });
print(t4.call(5) + " " + t4.wakeup(11) + "\n");
print(typeof th + "\n");
local t5 = newthread(function() { return getstackinfos(1).func; });
print(t5.call() + "\n");
