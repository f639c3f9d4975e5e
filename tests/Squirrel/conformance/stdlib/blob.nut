local b = blob(4);
print(b.len() + " " + b.tell() + " " + b.eos() + "\n");
b.writen(0x01020304, 'i');
print(b.len() + " " + b.tell() + " " + b.eos() + " " + b[0] + "\n");
b.seek(0); print(b.readn('i') + "\n");
b.seek(0, 'e'); print(b.tell() + "\n");
b.writen(1.5, 'f'); b.writen(2.5, 'd'); b.writen(-1, 'c'); b.writen(255, 'b'); b.writen(-2, 's'); b.writen(65535, 'w'); b.writen(7, 'l');
b.seek(4);
print(b.readn('f') + " " + b.readn('d') + " " + b.readn('c') + " " + b.readn('b') + " " + b.readn('s') + " " + b.readn('w') + " " + b.readn('l') + "\n");
print(b.len() + "\n");
local c = blob();
c.writestring("hello");
c.seek(0);
local r = c.readblob(3); print(r.len() + " " + r[0] + " " + c.tell() + "\n");
c[0] = 'H'; print(c[0] + "\n");
try { c[10] = 1; } catch (e) { print(e + "\n"); }
try { print(c[10]); } catch (e) { print(e + "\n"); }
try { c.seek(100); } catch (e) { print(e + "\n"); }
try { c.seek(-1); } catch (e) { print(e + "\n"); }
try { c.seek(0, 'x'); } catch (e) { print(e + "\n"); }
try { c.seek(0); c.readn('q'); } catch (e) { print(e + "\n"); }
try { c.seek(5); c.readn('i'); } catch (e) { print(e + "\n"); }
try { blob(-1); } catch (e) { print(e + "\n"); }
c.resize(2); print(c.len() + "\n");
c.resize(6); print(c.len() + " " + c[5] + "\n");
local d = blob(); d.writen(0x11223344, 'i'); d.swap4(); d.seek(0); print(format("%x", d.readn('i')) + "\n");
d.seek(0); d.swap2(); print(format("%x", d.readn('i')) + "\n");
print(swap2(0x1122) + " " + swap4(0x11223344) + " " + swapfloat(1.0) + "\n");
print(casti2f(0x3F800000) + " " + castf2i(1.0) + "\n");
local e = clone d; e[0] = 0; print((e[0] != d[0]) + "\n");
print(typeof d + " " + d.tostring().len() + "\n");
foreach (i, v in blob(2)) print(i + ":" + v + " ");
print("\n");
local f = blob(); f.writeblob(d); print(f.len() + "\n");
try { d.flush(); print("flushed\n"); } catch (e) { print(e + "\n"); }
try { blob(2).readblob(5); } catch (e) { print(e + "\n"); }
try { blob(2).readblob(0); } catch (e) { print(e + "\n"); }
print((d instanceof blob) + "\n");
