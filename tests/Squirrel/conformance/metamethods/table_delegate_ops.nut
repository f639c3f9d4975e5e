local proto = {
  _add = function(o) { return "added " + o; },
  _sub = function(o) { return "sub"; },
  _mul = function(o) { return "mul"; },
  _unm = function() { return "neg"; },
  _tostring = function() { return "T!"; },
  _typeof = function() { return "mytype"; },
  _call = function(env, x) { return "called " + x; },
  _cmp = function(o) { return 1; }
};
local t = {}.setdelegate(proto);
print((t + 1) + " " + (t - 1) + " " + (t * 2) + " " + (-t) + " " + typeof t + " " + t("a") + "\n");
print(t.tostring() + "\n");
print((t > {}) + "\n");
print(("x" + t) + "\n");
print((t + "x") + "\n");
