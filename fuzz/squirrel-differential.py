#!/usr/bin/env python3
"""Differential fuzzing of our Squirrel interpreter against a reference `sq`, run by hand.

Generates random programs from a grammar of the language (expressions over every value type,
operators, default-delegate and standard-library calls, statements, functions with block or
single-statement bodies, classes with attributes, nested classes and `::` member definitions,
enums, string and regexp escapes, tables walked by foreach in their own order, generators in
classes, delete, clone, resume, instanceof, typeof, rawin), runs each through both interpreters and compares their stdout and first error line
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

# Keys whose hash does not depend on an address, so both interpreters walk tables in one order.
KEYS = ["0", "1", "2", "5", "8", "13", "-1", "100", "1024", "1.5", "2.0", "-0.5", "true", "false", '"a"', '"b"',
        '"key"', '"name"', '"x1"', '"longer key"', '"\\xe9t\\xe9"']
ESCAPED_STRINGS = ['"t\\tn\\nr\\r"', '"q\\"b\\\\"', '"\\x41\\x7e"', '"a\\0b"', '"\\v\\f\\a\\b"',
                   '@"verb ""q"" \\n"', '"\\u0041"', "'\\n'", "'\\x41'", '"\\xe9"']
REGEXPS = ["\\\\w+", "\\\\W", "\\\\s", "\\\\S+", "\\\\d+", "\\\\D", "\\\\x+", "\\\\X", "\\\\c", "\\\\C",
           "\\\\p", "\\\\P+", "\\\\l+", "\\\\u", "\\\\a+", "\\\\A", "\\\\b", "\\\\B", "\\\\m()", "(\\\\m[])",
           "a\\\\b", "\\\\Bb", "[a-c]+", "[^ ]", "(\\\\w)(\\\\d)", "^\\\\s", "\\\\t", "x|\\\\d", "\\\\.", "(a|b)c",
           ".*b", "(a+)(a+)", "a*(b|c)", "(\\\\w+)=(\\\\w*)", "[a-z]+[0-9]", "(ab|a)*c", "x(a*)(b*)y", "\\\\s*(\\\\w+)\\\\s*$",
           "a{1,2}b", "(a|ab)c", "^a|b", "(.*)(.*)", "(a)*", "(?:(\\\\w)|(\\\\d))+", "[^ ]*\\\\s", "(\\\\m())+", "b?c"]
REGEX_SUBJECTS = ['"key=value; a1 b2"', '"xaabby aac ababc"', '"abcb"', '"hello world"', '"  a1_b2 C3!"', '"f(a(b)c)d"', '"[x][y[z]]"', '"((open"', '"\\t\\x01ab"', '""',
                  '"ac bc"', '"9a"', '"UP low"']

INTS = ["0", "1", "-1", "2", "3", "7", "10", "-7", "255", "65", "1000", "2147483647", "-2147483648",
        "9223372036854775807", "(-9223372036854775807 - 1)", "0x10", "017", "'a'"]
FLOATS = ["0.0", "1.5", "-2.5", "0.1", "1e3", "3.14159", "-0.5", "100.0", "1e-3"]
STRINGS = ['""', '"a"', '"abc"', '"Hello World"', '"12"', '"-5"', '"1.5"', '"0x1f"', '"1e3"', '" 7 "',
           '"a,b,,c"', '"x y"', '"\\n"', '"ABC"', '"12abc"']
METHODS = {
    "int": ["tointeger()", "tofloat()", "tostring()", "tochar().len()"],
    "float": ["tointeger()", "tofloat()", "tostring()"],
    "string": ["len()", "tointeger()", "tofloat()", "tostring()", "toupper()", "tolower()", "slice(%I)",
               "slice(%I, %I)", "find(%S)", "find(%S, %I)"],
    "array": ["len()", "top()", "pop()", "append(%E)", "push(%E)", "insert(%I, %E)", "remove(%I)", "resize(%I)",
              "resize(%I, %E)", "reverse()", "slice(%I)", "slice(%I, %I)", "find(%E)", "map(@(v) v)",
              "filter(@(i, v) i == 1)", "reduce(@(a, b) a)", "apply(@(v) typeof v)", "extend(%A)", "clear()",
              "tostring().slice(0, 7)"],
    "table": ["len()", "rawget(%S)", "rawin(%S)", "rawset(%S, %E)", "rawdelete(%S)", "keys().len()",
              "values().len()", "filter(@(k, v) true).len()", "map(@(k, v) v).len()", "clear()",
              "getdelegate()"],
}
# Sorts run on arrays of ordered values only (see ORDERING below).
SORTS = ["sort()", "sort(@(a, b) a <=> b)", "sort(@(a, b) a > b)", "sort(@(a, b) b - a)"]
# Two tables, arrays, functions or instances without _cmp are ordered by their addresses in both
# interpreters, so `<`, `<=>` and sorts only ever see values with an order of their own.
ORDERING = ["<", "<=", ">", ">=", "<=>"]
# Kept out, as known differences (Squirrel/README.md): transcendental results to the last bit (shown to
# three decimals), `%` on non-numbers, `escape` of bytes from 0x80, library calls on strings holding
# a NUL byte (`tochar` of a multiple of 256 makes one), blobs beyond our size limit, and the length
# of a printed address (the reference writes "0x0x").
STDLIB = ["abs(%F)", "fabs(%N)", "sqrt(%N)", "floor(%N)", "ceil(%N)", "format(\"%%.3f\", pow(%N, %N))",
          "format(\"%%.3f\", log(%N))", "format(\"%%.3f\", exp(%N))", "format(\"%%.3f\", sin(%N))",
          "format(\"%%.3f\", atan2(%N, %N))", "format(\"%%d|%%s|%%5.2f\", %N, %E, %N)", "format(%S)", "strip(%S)",
          "lstrip(%S)", "rstrip(%S)", "split(%S, %S)", "escape(%P + \"|\")", "startswith(%S, %S)", "endswith(%S, %S)",
          "type(%E)", "array(%I)", "array(%I, %E)", "regexp(\"a+b\").match(%S)", "regexp(\"[0-9]+\").search(%S)",
          "blob(%I & 255).len()", "swap2(%I)", "swap4(%I)", "casti2f(%I)", "compilestring(%S)",
          "((%I & 63) + 48).tochar()"]


class Generator:
    def __init__(self, rng):
        self.rng = rng
        self.depth = 0
        self.locals = []
        self.names = 0

    def pick(self, items):
        return self.rng.choice(items)

    def fill(self, template):
        out = ""
        i = 0
        while i < len(template):
            if template[i] == "%" and i + 1 < len(template):
                code = template[i + 1]
                out += {"I": self.integer, "F": lambda: self.pick(FLOATS), "N": self.number, "S": self.string,
                        "E": self.expr, "A": self.array, "P": lambda: self.pick(STRINGS), "%": lambda: "%"}[code]()
                i += 2
            else:
                out += template[i]
                i += 1
        return out

    def integer(self):
        return self.pick(INTS[:8]) if self.rng.random() < 0.7 else self.pick(INTS)

    def ordered(self):
        """An expression whose value has an order that does not depend on where it lives in memory."""
        return self.pick([self.integer, self.number, self.string, lambda: "null", lambda: self.pick(["true", "false"]),
                          lambda: "Point(%s, %s)" % (self.integer(), self.integer()),
                          lambda: "show(%s)" % self.expr(), lambda: "(typeof %s)" % self.expr()])()

    def number(self):
        return self.integer() if self.rng.random() < 0.5 else self.pick(FLOATS)

    def string(self):
        if self.rng.random() < 0.85:
            return self.pick(STRINGS)
        # not the one with a NUL byte: library functions of the reference stop at it, a known difference
        return self.pick([e for e in ESCAPED_STRINGS if "\\0" not in e])

    def name(self, prefix):
        self.names += 1
        return "%s%d" % (prefix, self.names)

    def guarded(self, code):
        return "try { %s } catch (e) { print(\"E:\" + e + \"\\n\"); }" % code

    def walk(self, subject):
        """Prints a table's keys and values in the interpreter's own iteration order."""
        return "foreach (k, v in %s) print(k + \"=\" + show(v) + \" \"); print(\"\\n\");" % subject

    def table_order(self):
        t = self.name("t")
        keys = [self.pick(KEYS) for _ in range(self.rng.randint(0, 12))]
        if self.rng.random() < 0.4:
            unique = list(dict.fromkeys(keys))
            lines = ["local %s = {%s};" % (t, ", ".join("[%s] = %d" % (k, i) for i, k in enumerate(unique)))]
        else:
            lines = ["local %s = {};" % t] + ["%s[%s] <- %d;" % (t, k, i) for i, k in enumerate(keys)]
        for _ in range(self.rng.randint(0, 4)):
            k = self.pick(KEYS)
            lines.append("if (%s in %s) delete %s[%s];" % (k, t, t, k))
        if self.rng.random() < 0.3:
            lines.append("for (local i = 0; i < %d; i++) %s[i * %d] <- i;" % (self.rng.randint(1, 40), t,
                                                                                self.rng.randint(1, 9)))
        if self.rng.random() < 0.2:
            lines.append("%s = clone %s;" % (t, t))
        lines.append(self.walk(t))
        return "\n".join(lines)

    def with_params(self, params, make):
        saved = self.locals
        self.locals = params
        try:
            return make()
        finally:
            self.locals = saved

    def function_decl(self):
        f = self.name("f")
        body = self.with_params(["a", "b"], lambda: self.pick([
            lambda: "return %s;" % self.expr(),
            lambda: "if (a) return %s; else return %s;" % (self.expr(), self.expr()),
            lambda: "{ local c = %s; return [a, b, c]; }" % self.expr(),
            lambda: "foreach (x in [a, b]) print(show(x) + \"\\n\");",
            lambda: "return a <=> b;"])())
        form = self.pick(["function %s(a, b) %s", "local function %s(a, b) %s", "local %s = function(a, b) %s"])
        argument = self.ordered if "<=>" in body else self.expr
        return "%s\n%s" % (form % (f, body), self.guarded("out(%s(%s, %s));" % (f, argument(), argument())))

    def class_decl(self):
        c = self.name("C")
        attrs = ", ".join("%s = %s" % (k, self.pick(KEYS[:12] + STRINGS[:4]))
                          for k in self.rng.sample(["tag", "n", "doc", "flag", "w"], self.rng.randint(1, 4)))
        fields = ["</ %s /> f = %s;" % (attrs, self.guarded_value()), "g = %s;" % self.integer(),
                  "static s = %s;" % self.integer(), "constructor(a = 1) { f = a; }",
                  "function get() return f;", "function gen() { for (local i = 0; i < 3; i++) yield g + i; }",
                  "static Inner = class { function name() return \"inner\"; }",
                  "function _tostring() return \"%s\";" % c]
        self.rng.shuffle(fields)
        lines = ["class %s </ %s /> { %s }" % (c, attrs, " ".join(fields))]
        if self.rng.random() < 0.5:
            lines.append("function %s::twice() return g * 2;" % c)
        if self.rng.random() < 0.3:
            lines.append("function %s::constructor(a = 2) { f = a; g = -a; }" % c)
        if self.rng.random() < 0.3:
            lines.append("function %s::Inner::more() return \"more\";" % c)
        o = self.name("o")
        lines.append("local %s = null;" % o)
        lines.append(self.guarded("%s = %s(%s);" % (o, c, self.expr())))
        uses = ["out(%s.get());" % o, "foreach (v in %s.gen()) out(v);" % o, "out(%s.Inner().name());" % c,
                "out(%s instanceof %s);" % (o, c), "out(typeof %s);" % o, "out(%s.rawin(\"get\"));" % c,
                "out(\"twice\" in %s ? %s.twice() : null);" % (c, o), "out(%s.s);" % c, "print(%s + \"\\n\");" % o,
                "local k = clone %s; k.g = 9; out([k.g, %s.g]);" % (o, o),
                "foreach (k, v in %s) print(k + \" \"); print(\"\\n\");" % c,
                self.walk("%s.getattributes(null)" % c), self.walk("%s.getattributes(\"f\")" % c)]
        lines += [self.guarded(u) for u in self.rng.sample(uses, self.rng.randint(2, len(uses)))]
        return "\n".join(lines)

    def enum_decl(self):
        e = self.name("E")
        members = []
        for m in "ABCDEF"[:self.rng.randint(1, 6)]:
            members.append(m if self.rng.random() < 0.6 else "%s = %s" % (m, self.pick(INTS[:8] + STRINGS[:3] +
                                                                                       FLOATS[:3])))
        used = [m.split(" ")[0] for m in members]
        cases = " ".join("case %s.%s: out(\"%s\"); break;" % (e, m, m) for m in used)
        return "enum %s { %s }\n%s\n%s" % (e, ", ".join(members), " ".join("out(%s.%s);" % (e, m) for m in used),
                                           self.guarded("switch (%s) { %s default: out(\"none\"); }" % (
                                               self.pick([self.integer, self.string])(), cases)))

    def coroutine(self):
        g = self.name("g")
        return self.pick([
            lambda: "local %s = gen(%s);\n%s" % (g, self.pick(INTS[:6]), self.guarded(
                "out(resume %s); out(resume %s); out(%s.getstatus());" % (g, g, g))),
            lambda: "local %s = newthread(function(a) { local b = suspend(a); return [a, b]; });\n%s" % (
                g, self.guarded("out(%s.call(%s)); out(%s.getstatus()); out(%s.wakeup(%s));" % (
                    g, self.expr(), g, g, self.expr())))])()

    def regexp_use(self):
        r = "regexp(\"%s\")" % self.pick(REGEXPS)
        subject = self.pick(REGEX_SUBJECTS)
        return self.guarded("out(%s.%s(%s));" % (r, self.pick(["match", "search", "capture"]), subject))

    def escapes(self):
        text = self.pick(ESCAPED_STRINGS)
        return self.guarded("local s = %s; out(s.len()); foreach (c in s) print(c + \" \"); print(\"\\n\");" % text)

    def slots(self):
        t = self.name("d")
        key = self.pick(['"a"', '"b"', '"zz"', "1", "2.5"])
        return "local %s = %s;\n%s" % (t, self.table(), self.guarded(
            "%s[%s] <- %s; out(%s.rawin(%s)); out(delete %s[%s]); out(%s in %s); out((clone %s).len());" % (
                t, key, self.expr(), t, key, t, key, key, t, t)))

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
            op = self.pick(["+", "-", "*", "/", "==", "!=", "&&", "||", "&", "|", "^", "<<", ">>", ">>>", "in",
                            "instanceof"] + ORDERING)
            operand = self.ordered if op in ORDERING else self.expr
            e = "(%s %s %s)" % (operand(), op, operand())
        elif r < 0.58:
            e = "(%s%s)" % (self.pick(["-", "!", "~", "typeof ", "clone "]), self.expr())
        elif r < 0.63:
            condition = self.expr()
            if condition in self.locals:  # see "reference's compiler" in Squirrel/README.md
                condition = "(!!%s)" % condition
            e = "(%s ? %s : %s)" % (condition, self.expr(), self.expr())
        elif r < 0.83:
            kind = self.pick(list(METHODS))
            base = {"int": self.integer, "float": lambda: self.pick(FLOATS), "string": self.string,
                    "array": self.array, "table": self.table}[kind]()
            if self.locals and self.rng.random() < 0.3:
                base = self.pick(self.locals)
            e = "(%s).%s" % (base, self.fill(self.pick(METHODS[kind])))
            if kind == "array" and self.rng.random() < 0.15:
                e = "([%s]).%s" % (", ".join(self.ordered() for _ in range(self.rng.randint(0, 4))), self.pick(SORTS))
        elif r < 0.93:
            e = self.fill(self.pick(STDLIB))
        else:
            e = "%s[%s]" % (self.pick([self.array, self.string, self.table])(), self.pick([self.integer, self.string])())
        self.depth -= 1
        return e

    def statement(self):
        if self.rng.random() < 0.3:
            return self.pick([self.table_order, self.function_decl, self.class_decl, self.enum_decl,
                              self.coroutine, self.regexp_use, self.escapes, self.slots])()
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
        self.names = 0
        body = "\n".join(self.statement() for _ in range(self.rng.randint(5, 25)))
        return PRELUDE + body + "\n"


ADDRESS = re.compile(r"0x(?:0x)?[0-9a-f]+", re.IGNORECASE)  # also after toupper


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
    # Error texts are cut at a fixed length, and the reference's addresses are two bytes longer, so
    # a line is compared only up to its first address.
    lines = (ADDRESS.split(line, 1)[0] + "ADDR" if ADDRESS.search(line) else line
             for line in (text + "\n@error " + error).split("\n"))
    return "\n".join(lines), None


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
