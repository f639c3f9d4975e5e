foreach (op in ["+", "-", "*", "/"]) {
  foreach (pair in [[1, null], [null, 1], [1, "a"], ["a", 1], [[], 1], [{}, {}], [true, 1], [1, 0], [1.0, 0], [1, 0.0]]) {
    local f = compilestring("return a " + op + " b;");
    try { print(op + " " + f.call({a = pair[0], b = pair[1]}) + "\n"); }
    catch (e) { print(op + " " + e + "\n"); }
  }
}
try { print(-"a"); } catch (e) { print(e + "\n"); }
try { print(-null); } catch (e) { print(e + "\n"); }
try { print(-[]); } catch (e) { print(e + "\n"); }
