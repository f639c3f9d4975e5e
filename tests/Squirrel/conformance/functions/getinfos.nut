function plain(a, b) {}
function withdef(a, b = 3, c = "x") {}
function varf(a, ...) {}
local lam = @(x) x;
foreach (f in [plain, withdef, varf, lam]) {
  local i = f.getinfos();
  local s = (i.name == null ? "null" : i.name) + " native=" + i.native + " varargs=" + i.varargs + " params=";
  foreach (p in i.parameters) s += p + ",";
  s += " defparams=";
  foreach (d in i.defparams) s += d + ",";
  print(s + " src=" + i.src + "\n");
}
local n = print.getinfos();
print(n.native + " " + n.name + " " + n.paramscheck + " " + typeof n.typecheck + "\n");
local n2 = "".slice.getinfos();
print(n2.native + " " + n2.name + " " + n2.paramscheck + "\n");
print(plain.getinfos().len() + " " + n.len() + "\n");
