local s = "hello";
print(s[0] + " " + s[4] + " " + typeof s[0] + "\n");
try { print(s[-1] + "\n"); } catch (e) { print(e + "\n"); }
try { print(s[5] + "\n"); } catch (e) { print(e + "\n"); }
try { print(s["x"] + "\n"); } catch (e) { print(e + "\n"); }
try { s[0] = 'j'; } catch (e) { print(e + "\n"); }
local a = [1, 2];
try { print(a[2]); } catch (e) { print(e + "\n"); }
try { print(a[-1]); } catch (e) { print(e + "\n"); }
try { a[5] = 1; } catch (e) { print(e + "\n"); }
try { print(a["x"]); } catch (e) { print(e + "\n"); }
try { print(a[1.0]); } catch (e) { print(e + "\n"); }
try { print((5)[0]); } catch (e) { print(e + "\n"); }
try { print(null.x); } catch (e) { print(e + "\n"); }
try { local n = null; n.x = 1; } catch (e) { print(e + "\n"); }
