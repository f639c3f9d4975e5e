#!/usr/bin/env python3
"""Differential fuzzing of our Squirrel interpreter against a reference `sq`, run by hand.

Generates random programs from a grammar of the language (expressions over every value type,
operators, default-delegate and standard-library calls, statements, functions, classes,
generators), runs each through both interpreters and compares their stdout and first error line
(addresses normalised). Stops at the first difference, or keeps going with --keep-going, and
writes each differing program to the output folder with both outputs beside it. A program the
reference crashes or hangs on is skipped: those are faults of the reference, not differences.

Usage: fuzz/squirrel-differential.py --reference /path/to/sq --ours build/test/tools/sqrun
           [--seed N] [--count N] [--out DIR] [--keep-going]
"""
import argparse
import os
import pathlib
import random
import re
import subprocess
import sys
import tempfile

# Prints any value the same way on every interpreter: no addresses, tables in key order.
PRELUDE = r'''
function show(v, depth = 0) {
  local t = typeof v;
  if (depth > 3) return "...";
  if (t == "array") { local s = "["; foreach (i, x in v) s += (i ? "," : "") + show(x, depth + 1); return s + "]"; }
  if (t == "table") {
    local keys = []; foreach (k, x in v) keys.append(k);
    keys.sort(function(a, b) { local ta = typeof a, tb = typeof b; if (ta != tb) return ta <=> tb; return a <=> b; });
    local s = "{"; foreach (i, k in keys) s += (i ? "," : "") + show(k, depth + 1) + "=" + show(v[k], depth + 1); return s + "}";
  }
  if (t == "string") return "\"" + v + "\"";
  if (t == "integer" || t == "float" || t == "bool" || t == "null") return "" + v;
  return t;
}
function out(v) { print(show(v) + "\n"); }
class Point { x = 0; y = 0; constructor(a = 0, b = 0) { x = a; y = b; }
  function _add(o) { return Point(x + o.x, y + o.y); }
  function _tostring() { return "P(" + x + "," + y + ")"; }
  function _cmp(o) { return x <=> o.x; }
  function len() { return x + y; } }
class Sub extends Point { z = 3; function len() { return base.len() + z; } }
function gen(n) { for (local i = 0; i < n; i++) yield i; return "end"; }
'''

INTS = ["0", "1", "-1", "2", "3", "7", "10", "-7", "255", "65", "1000", "2147483647", "-2147483648",
        "9223372036854775807", "(-9223372036854775807 - 1)", "0x10", "017", "'a'"]
FLOATS = ["0.0", "1.5", "-2.5", "0.1", "1e3", "3.14159", "-0.5", "100.0", "1e-3"]
STRINGS = ['""', '"a"', '"abc"', '"Hello World"', '"12"', '"-5"', '"1.5"', '"0x1f"', '"1e3"', '" 7 "',
           '"a,b,,c"', '"x y"', '"\\n"', '"ABC"', '"12abc"']
METHODS = {
    "int": ["tointeger()", "tofloat()", "tostring()", "tochar()"],
    "float": ["tointeger()", "tofloat()", "tostring()"],
    "string": ["len()", "tointeger()", "tofloat()", "tostring()", "toupper()", "tolower()", "slice(%I)",
               "slice(%I, %I)", "find(%S)", "find(%S, %I)"],
    "array": ["len()", "top()", "pop()", "append(%E)", "push(%E)", "insert(%I, %E)", "remove(%I)", "resize(%I)",
              "resize(%I, %E)", "reverse()", "slice(%I)", "slice(%I, %I)", "find(%E)", "sort()",
              "sort(@(a, b) a <=> b)", "sort(@(a, b) a > b)", "sort(@(a, b) b - a)", "map(@(v) v)",
              "filter(@(i, v) i %% 2)", "reduce(@(a, b) a)", "apply(@(v) typeof v)", "extend(%A)", "clear()",
              "tostring().len() > 0"],
    "table": ["len()", "rawget(%S)", "rawin(%S)", "rawset(%S, %E)", "rawdelete(%S)", "keys().len()",
              "values().len()", "filter(@(k, v) true).len()", "map(@(k, v) v).len()", "clear()",
              "getdelegate()"],
}
STDLIB = ["abs(%N)", "fabs(%N)", "sqrt(%N)", "floor(%N)", "ceil(%N)", "pow(%N, %N)", "log(%N)", "exp(%N)",
          "sin(%N)", "atan2(%N, %N)", "format(\"%%d|%%s|%%5.2f\", %N, %E, %N)", "format(%S)", "strip(%S)",
          "lstrip(%S)", "rstrip(%S)", "split(%S, %S)", "escape(%S + \"|\")", "startswith(%S, %S)", "endswith(%S, %S)",
          "type(%E)", "array(%I)", "array(%I, %E)", "regexp(\"a+b\").match(%S)", "regexp(\"[0-9]+\").search(%S)",
          "blob(%I).len()", "swap2(%I)", "swap4(%I)", "casti2f(%I)", "compilestring(%S)"]


class Generator:
    def __init__(self, rng):
        self.rng = rng
        self.depth = 0
        self.locals = []

    def pick(self, items):
        return self.rng.choice(items)

    def fill(self, template):
        out = ""
        i = 0
        while i < len(template):
            if template[i] == "%" and i + 1 < len(template):
                code = template[i + 1]
                out += {"I": self.integer, "F": lambda: self.pick(FLOATS), "N": self.number, "S": self.string,
                        "E": self.expr, "A": self.array, "%": lambda: "%"}[code]()
                i += 2
            else:
                out += template[i]
                i += 1
        return out

    def integer(self):
        return self.pick(INTS[:8]) if self.rng.random() < 0.7 else self.pick(INTS)

    def number(self):
        return self.integer() if self.rng.random() < 0.5 else self.pick(FLOATS)

    def string(self):
        return self.pick(STRINGS)

    def array(self):
        return "[" + ", ".join(self.expr() for _ in range(self.rng.randint(0, 4))) + "]"

    def table(self):
        keys = self.rng.sample(["a", "b", "c", "len", "x"], self.rng.randint(0, 3))
        return "{" + ", ".join("%s = %s" % (k, self.expr()) for k in keys) + "}"

    def atom(self):
        choices = [self.integer, self.number, self.string, lambda: "null", lambda: self.pick(["true", "false"]),
                   self.array, self.table, lambda: "Point(%s, %s)" % (self.integer(), self.integer()),
                   lambda: "Sub()", lambda: "gen(3)", lambda: "@(x) x", lambda: "print"]
        if self.locals:
            choices += [lambda: self.pick(self.locals)] * 4
        return self.pick(choices)()

    def expr(self):
        if self.depth > 3:
            return self.atom()
        self.depth += 1
        r = self.rng.random()
        if r < 0.30:
            e = self.atom()
        elif r < 0.50:
            op = self.pick(["+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">=", "<=>", "&&", "||", "&", "|",
                            "^", "<<", ">>", ">>>", "in", "instanceof"])
            e = "(%s %s %s)" % (self.expr(), op, self.expr())
        elif r < 0.58:
            e = "(%s%s)" % (self.pick(["-", "!", "~", "typeof ", "clone "]), self.expr())
        elif r < 0.63:
            e = "(%s ? %s : %s)" % (self.expr(), self.expr(), self.expr())
        elif r < 0.83:
            kind = self.pick(list(METHODS))
            base = {"int": self.integer, "float": lambda: self.pick(FLOATS), "string": self.string,
                    "array": self.array, "table": self.table}[kind]()
            if self.locals and self.rng.random() < 0.3:
                base = self.pick(self.locals)
            e = "(%s).%s" % (base, self.fill(self.pick(METHODS[kind])))
        elif r < 0.93:
            e = self.fill(self.pick(STDLIB))
        else:
            e = "%s[%s]" % (self.pick([self.array, self.string, self.table])(), self.pick([self.integer, self.string])())
        self.depth -= 1
        return e

    def statement(self):
        r = self.rng.random()
        if r < 0.15 and len(self.locals) < 6:
            name = "v%d" % len(self.locals)
            self.locals.append(name)
            return "local %s = %s;" % (name, self.guarded_value())
        if r < 0.25 and self.locals:
            return "try { %s %s %s; } catch (e) { print(\"E:\" + e + \"\\n\"); }" % (
                self.pick(self.locals), self.pick(["=", "+=", "-=", "*=", "<-"]), self.expr())
        if r < 0.32:
            return "foreach (i, x in %s) out([i, x]);" % self.pick([self.array, self.string, lambda: "gen(3)"])()
        if r < 0.37:
            return "for (local i = 0, j = %s; i < 3; i++, j = j) out(i);" % self.integer()
        if r < 0.42:
            return "switch (%s) { case 1: out(\"one\"); break; case \"a\": out(\"a\"); default: out(\"dflt\"); }" % \
                self.expr()
        return "try { out(%s); } catch (e) { print(\"E:\" + e + \"\\n\"); }" % self.expr()

    def guarded_value(self):
        # a local's initial value must not throw, or later statements would all differ
        return self.pick([self.integer, self.number, self.string, self.array, self.table,
                          lambda: "Point(1, 2)", lambda: "null"])()

    def program(self):
        self.locals = []
        body = "\n".join(self.statement() for _ in range(self.rng.randint(5, 25)))
        return PRELUDE + body + "\n"


ADDRESS = re.compile(r"0x(0x)?[0-9a-fA-F]+")


def run(interpreter, script, timeout):
    try:
        done = subprocess.run([interpreter, script.name], cwd=script.parent, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "timeout"
    if done.returncode < 0:
        return None, "signal %d" % -done.returncode
    text = done.stdout.decode("utf-8", "replace")
    error = next((line for line in done.stderr.decode("utf-8", "replace").splitlines() if line.strip()), "")
    return ADDRESS.sub("ADDR", text + "\n@error " + error), None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", required=True)
    parser.add_argument("--ours", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--out", default="fuzz-differences")
    parser.add_argument("--timeout", type=float, default=10)
    parser.add_argument("--keep-going", action="store_true")
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    reference, ours = os.path.abspath(args.reference), os.path.abspath(args.ours)
    found = skipped = 0
    with tempfile.TemporaryDirectory() as scratch:
        script = pathlib.Path(scratch) / "case.nut"
        for n in range(args.count):
            seed = args.seed + n
            script.write_text(Generator(random.Random(seed)).program())
            expected, reference_fault = run(reference, script, args.timeout)
            if reference_fault:
                skipped += 1
                continue
            got, our_fault = run(ours, script, args.timeout)
            if got == expected:
                continue
            found += 1
            (out / ("case-%d.nut" % seed)).write_text(script.read_text())
            (out / ("case-%d.reference" % seed)).write_text(expected)
            (out / ("case-%d.ours" % seed)).write_text(got or our_fault)
            print("difference at seed %d (%s)" % (seed, out / ("case-%d.nut" % seed)))
            if not args.keep_going:
                break
    print("%d programs, %d differences, %d skipped (reference crashed or hung)" % (n + 1, found, skipped))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
