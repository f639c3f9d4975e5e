// Blob edge cases: seek reports -1 and keeps the position when the target is outside the blob,
// reads past the end raise "io error", resize only shrinks, unknown number types are "invalid format".
local b = blob(4);
b.writen(1, 'i');
foreach (off in [0, 4, 5, -1, 100]) {
    try { print("seek " + off + " -> " + b.seek(off) + " tell " + b.tell() + "\n"); } catch (e) print("seek " + off + " err " + e + "\n");
}
foreach (o in ['b', 'c', 'e']) {
    try { print("seek 2 " + o.tochar() + " -> " + b.seek(2, o) + " tell " + b.tell() + "\n"); } catch (e) print("seek err " + e + "\n");
    try { print("seek -10 " + o.tochar() + " -> " + b.seek(-10, o) + " tell " + b.tell() + "\n"); } catch (e) print("seek err " + e + "\n");
    try { print("seek 10 " + o.tochar() + " -> " + b.seek(10, o) + " tell " + b.tell() + "\n"); } catch (e) print("seek err " + e + "\n");
}
try { print(b.seek(0, 'z') + "\n"); } catch (e) print("err " + e + "\n");
b.seek(2);
try { print(b.readn('i') + "\n"); } catch (e) print("readn err " + e + "\n");
b.seek(0);
try { print(b.readn('i') + "\n"); } catch (e) print("readn err " + e + "\n");
try { print(b.readn('i') + "\n"); } catch (e) print("readn err " + e + "\n");
try { print(b.readn('q') + "\n"); } catch (e) print("readn err " + e + "\n");
b.seek(0);
foreach (t in ['c', 'b', 's', 'w', 'l', 'f', 'd', 'x', 'I']) {
    b.seek(0);
    try { print(t.tochar() + " " + b.readn(t) + "\n"); } catch (e) print(t.tochar() + " err " + e + "\n");
    try { b.writen(1, t); print(t.tochar() + " w " + b.tell() + " " + b.len() + "\n"); } catch (e) print(t.tochar() + " werr " + e + "\n");
}
try { print(b.readblob(100).len() + "\n"); } catch (e) print("readblob err " + e + "\n");
b.seek(b.len());
try { print(b.readblob(1).len() + "\n"); } catch (e) print("readblob err " + e + "\n");
try { print(b.readblob(0).len() + "\n"); } catch (e) print("readblob0 err " + e + "\n");
local r = blob(10);
print(r.len() + " " + r.tell() + "\n");
r.seek(8);
r.resize(4); print(r.len() + " " + r.tell() + "\n");
r.resize(0); print(r.len() + " " + r.tell() + "\n");
r.resize(20); print(r.len() + " " + r.tell() + "\n");
r.writen(7, 'c'); print(r.len() + " " + r.tell() + "\n");
r.seek(19); r.writen(7, 'i'); print(r.len() + " " + r.tell() + "\n");
try { print(r.eos() + " " + r.tell() + "\n"); } catch (e) print("err " + e + "\n");
try { print(blob(0).readn('c') + "\n"); } catch (e) print("err " + e + "\n");
local c = blob();
print(c.len() + " " + c.tell() + " " + c.eos() + "\n");
c.writen(3, 'c'); c.writen(4, 'c');
print(c.len() + " " + c.tell() + "\n");
c[0] = 9; print(c[0] + " " + c.len() + "\n");
try { c[5] = 1; } catch (e) print("err " + e + "\n");
try { print(c[-1] + "\n"); } catch (e) print("err " + e + "\n");
c.swap2(); c.swap4();
try { blob(3).swap4(); print("ok\n"); } catch (e) print("swap err " + e + "\n");
try { blob(3).swap2(); print("ok\n"); } catch (e) print("swap err " + e + "\n");
