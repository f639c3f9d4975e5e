// A doubly linked list in the style of the language documentation's examples: a class with an
// iterator through _nexti, generators, deletion, cloning and tables built from its contents.
class Node {
    value = null;
    prev = null;
    next = null;
    constructor(v) { value = v; }
}

class List {
    head = null;
    tail = null;
    count = 0;

    function push(v) {
        local n = Node(v);
        if (tail == null) head = tail = n;
        else { n.prev = tail; tail.next = n; tail = n; }
        count++;
        return this;
    }

    function unshift(v) {
        local n = Node(v);
        if (head == null) head = tail = n;
        else { n.next = head; head.prev = n; head = n; }
        count++;
        return this;
    }

    function remove(v) {
        for (local n = head; n != null; n = n.next) {
            if (n.value != v) continue;
            if (n.prev) n.prev.next = n.next; else head = n.next;
            if (n.next) n.next.prev = n.prev; else tail = n.prev;
            count--;
            return true;
        }
        return false;
    }

    function values() {
        for (local n = head; n != null; n = n.next) yield n.value;
    }

    function reversed() {
        for (local n = tail; n != null; n = n.prev) yield n.value;
    }

    function map(f) {
        local out = List();
        foreach (v in values()) out.push(f(v));
        return out;
    }

    function reduce(f, acc) {
        foreach (v in values()) acc = f(acc, v);
        return acc;
    }

    function _nexti(prev) {
        if (prev == null) return head;
        return prev.next;
    }

    function _get(key) {
        if (typeof key != "integer") throw null;
        local i = 0;
        for (local n = head; n != null; n = n.next, i++) if (i == key) return n.value;
        throw "index " + key + " out of range";
    }

    function _tostring() {
        local s = "[";
        local first = true;
        foreach (v in values()) { s += (first ? "" : ", ") + v; first = false; }
        return s + "]";
    }

    function len() return count;

    function _cloned(original) {
        head = tail = null;
        count = 0;
        foreach (v in original.values()) push(v);
    }
}

local l = List();
for (local i = 1; i <= 10; i++) l.push(i * i);
l.unshift(0).unshift(-1);
print(l + " len " + l.len() + "\n");
print("third " + l[2] + "\n");
try { print(l[40] + "\n"); } catch (e) print("error: " + e + "\n");
print("removed 16: " + l.remove(16) + ", removed 17: " + l.remove(17) + "\n");
print("removed head: " + l.remove(-1) + ", removed tail: " + l.remove(100) + "\n");
print(l + "\n");

local back = "";
foreach (v in l.reversed()) back += v + " ";
print(back + "\n");

local doubled = l.map(@(v) v * 2);
print("doubled " + doubled + "\n");
print("sum " + l.reduce(@(a, v) a + v, 0) + "\n");

local copy = clone l;
copy.push(1000);
print("copy " + copy.len() + " original " + l.len() + "\n");

local nodes = 0;
foreach (n in l) nodes++;
print("nodes walked " + nodes + "\n");

// A table indexed by the values, walked in the interpreter's own order.
local index = {};
foreach (v in l.values()) index[v] <- v % 3 == 0 ? "three" : v % 2 == 0 ? "even" : "odd";
foreach (k, v in index) print(k + ":" + v + " ");
print("\n");
foreach (k in [0, 9, 81]) delete index[k];
index[7] <- "added";
index["text"] <- "key";
foreach (k, v in index) print(k + ":" + v + " ");
print("\n");

// Words of a sentence into a list, then grouped by their first letter.
local words = List();
foreach (w in split("the quick brown fox jumps over the lazy dog then quietly takes a nap", " ")) words.push(w);
local groups = {};
foreach (w in words.values()) {
    local k = w.slice(0, 1);
    if (!(k in groups)) groups[k] <- [];
    groups[k].append(w);
}
foreach (k, g in groups) print(k + "=" + g.len() + " ");
print("\n");
