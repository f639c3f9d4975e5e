class A { static list = []; function who() { return "A"; } function call() { return who(); } }
class B extends A { function who() { return "B"; } }
print(B().call() + " " + A().call() + "\n");
A.list.append(1);
print(B.list.len() + "\n");
class C extends B { function who() { return "C>" + base.who(); } }
print(C().call() + "\n");
local m = C.who;
print(m.call(C()) + "\n");
print(typeof C.getbase() + "\n");
