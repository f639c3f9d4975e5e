class A { function f() {} }
try { A.f = 5; print("ok\n"); } catch (e) { print(e + "\n"); }
local a = A();
try { A.g <- 1; print("added after instance\n"); } catch (e) { print(e + "\n"); }
try { class B extends 5 {} } catch (e) { print(e + "\n"); }
try { local x = A; x.constructor <- 5; } catch (e) { print(e + "\n"); }
try { a.f = 1; } catch (e) { print(e + "\n"); }
class Base {}
class Derived extends Base { constructor() { base.constructor(); } }
try { Derived(); print("base ctor ok\n"); } catch (e) { print(e + "\n"); }
try { delete a.f; } catch (e) { print(e + "\n"); }
try { delete A.f; print("deleted\n"); } catch (e) { print(e + "\n"); }
