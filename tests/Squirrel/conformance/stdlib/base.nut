print(type(1) + " " + type("s") + " " + type(null) + " " + type([]) + " " + type(print) + "\n");
print((getroottable() == ::getroottable()) + " " + typeof getconsttable() + "\n");
local old = setroottable({print = print, getroottable = getroottable});
print(typeof getroottable().print + "\n");
setroottable(old);
print((typeof type) + "\n");
assert(true);
try { assert(false); } catch (e) { print(e + "\n"); }
try { assert(0, "custom message"); } catch (e) { print(e + "\n"); }
local c = compilestring("return 1 + 2;"); print(c() + "\n");
try { compilestring("return +;"); } catch (e) { print(e + "\n"); }
local c2 = compilestring("return vargv.len();", "named"); print(c2(1, 2) + "\n");
print(array(2, 1).len() + "\n");
print(getstackinfos(1).src + " " + getstackinfos(1).func + " " + getstackinfos(1).line + "\n");
print(getstackinfos(50) + "\n");
local h = seterrorhandler(function(e) {});
print(typeof h + "\n");
print(typeof collectgarbage() + " " + typeof resurrectunreachable() + "\n");
print(_version_ + " " + _versionnumber_ + " " + _intsize_ + " " + _floatsize_ + " " + _charsize_ + "\n");
try { type(); } catch (e) { print(e + "\n"); }
try { array("x"); } catch (e) { print(e + "\n"); }
try { compilestring(5); } catch (e) { print(e + "\n"); }
enabledebuginfo(true);
print(typeof setdebughook + " " + typeof error + "\n");
error("to stderr\n");
print(callee == null);
print("\n");
print(typeof callee() + "\n");
