print(typeof clock() + " " + typeof time() + " " + typeof getenv("PATH") + " " + getenv("SQCONF_SURELY_UNSET_VAR") + "\n");
local d = date(0, 'u');
print(d.year + " " + d.month + " " + d.day + " " + d.hour + " " + d.min + " " + d.sec + " " + d.wday + " " + d.yday + "\n");
local d2 = date(86400 * 365 + 3661, 'u');
print(d2.year + " " + d2.month + " " + d2.day + " " + d2.hour + " " + d2.min + " " + d2.sec + "\n");
print(typeof system + " " + typeof remove + " " + typeof rename + "\n");
try { remove("/nonexistent/sqconf/file"); } catch (e) { print(e + "\n"); }
try { rename("/nonexistent/a", "/nonexistent/b"); } catch (e) { print(e + "\n"); }
try { date(0, 'x'); } catch (e) { print(e + "\n"); }
