class Animal {
  name = null;
  static count = 0;
  constructor(n) { name = n; Animal.count++; }
  function speak() { return name + " makes a sound"; }
  function _tostring() { return "Animal(" + name + ")"; }
}
class Dog extends Animal {
  constructor(n) { base.constructor(n + "!"); }
  function speak() { return base.speak() + " (woof)"; }
}
local a = Animal("cat"), d = Dog("rex");
print(a.speak() + "\n" + d.speak() + "\n");
print(Animal.count + " " + d.count + "\n");
print(a + " " + d.tostring() + "\n");
print((d instanceof Animal) + " " + (Dog.getbase() == Animal) + " " + (Animal.getbase() == null) + "\n");
print((d.getclass() == Dog) + " " + typeof Dog + " " + typeof d + "\n");
Animal.newmember <- 5;
print(Animal().newmember + "\n");
try { Animal.late <- 1; local x = a.late; print(x + "\n"); } catch (e) { print(e + "\n"); }
try { a.nothere = 1; } catch (e) { print(e + "\n"); }
try { print(a.nothere); } catch (e) { print(e + "\n"); }
try { a.fresh <- 1; } catch (e) { print(e + "\n"); }
local A2 = class { v = 1; function get() { return v; } };
print(A2().get() + "\n");
