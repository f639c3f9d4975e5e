local path = "/tmp/sqconf_io_fixture_" + (typeof 1) + ".txt";
local f = file(path, "w");
f.writen(0x41424344, 'i');
f.writen(10, 'b');
print(f.len() + " " + f.tell() + "\n");
f.close();
f = file(path, "r");
print(f.len() + " " + f.readn('i') + " " + f.eos() + "\n");
print(f.readn('b') + " " + (f.eos() != 0) + "\n");
f.seek(0); local b = f.readblob(4); print(b.len() + " " + b[0] + "\n");
f.close();
local g = file(path, "rb+"); g.seek(0, 'e'); g.writeblob(b); print(g.len() + "\n"); g.close();
try { file("/nonexistent/dir/x.txt", "r"); } catch (e) { print(e + "\n"); }
try { file(path, "zz"); } catch (e) { print(e + "\n"); }
local w = file(path, "w"); w.writen(65, 'b'); w.close();
local rf = file(path, "r");
rf.close();
print(typeof stdout + " " + typeof stderr + " " + typeof stdin + "\n");
stdout.writen(0x0A41, 's');
print(typeof dofile + " " + typeof loadfile + " " + typeof writeclosuretofile + "\n");
local src = file(path, "w"); foreach (ch in "return 40 + 2;") src.writen(ch, 'b'); src.close();
print(dofile(path) + " " + loadfile(path)() + "\n");
try { dofile("/nonexistent.nut"); } catch (e) { print(e + "\n"); }
local bad = file(path, "w"); foreach (ch in "return +;") bad.writen(ch, 'b'); bad.close();
try { loadfile(path); } catch (e) { print(e + "\n"); }
remove(path);
