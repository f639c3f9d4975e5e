class A </ tag = "class" /> {
  </ info = "member", n = 3 /> v = 1;
  </ kind = "method" /> function f() {}
  plain = 2;
}
print(A.getattributes(null).tag + "\n");
print(A.getattributes("v").info + " " + A.getattributes("v").n + "\n");
print(A.getattributes("f").kind + "\n");
print(A.getattributes("plain") + "\n");
A.setattributes("plain", {x = 9});
print(A.getattributes("plain").x + "\n");
try { A.getattributes("nothere"); } catch (e) { print(e + "\n"); }
