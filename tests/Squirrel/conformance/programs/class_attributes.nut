// Classes with attributes on the class and its members, nested classes, members defined with
// `::`, static members, inheritance and instanceof, walked in the interpreter's order.
class Widget </ kind = "widget", version = 3, exported = true /> {
    </ label = "Name", editable = true, order = 1 />
    name = "unnamed";
    </ label = "Width", min = 0, max = 1000, order = 2 />
    width = 100;
    </ label = "Height", min = 0, max = 800, order = 3 />
    height = 50;
    </ hidden = true />
    id = 0;
    static count = 0;
    static Style = class {
        colour = "grey";
        border = 1;
        function describe() return colour + "/" + border;
    };
    constructor(n = null) {
        if (n != null) name = n;
        id = ++Widget.count;
    }
    function area() return width * height;
}

function Widget::resize(w, h) {
    width = w;
    height = h;
    return this;
}
function Widget::Style::thicker() return ++border;
function Widget::_tostring() return name + "#" + id + "[" + width + "x" + height + "]";

class Button extends Widget </ kind = "button" /> {
    </ label = "Caption", order = 4 />
    caption = "OK";
    function area() return base.area() + 10;
}

foreach (k, v in Widget.getattributes(null)) print(k + "=" + v + " ");
print("\n");
foreach (member in ["name", "width", "height", "id"]) {
    local attrs = Widget.getattributes(member);
    local s = member + ":";
    foreach (k, v in attrs) s += " " + k + "=" + v;
    print(s + "\n");
}
foreach (k, v in Button.getattributes(null)) print(k + "=" + v + " ");
print("\n");
foreach (k, v in Button.getattributes("caption")) print(k + "=" + v + " ");
print("\n");

local members = [];
foreach (k, v in Widget) members.append(k);
print("widget members " + members.len() + ": ");
foreach (m in members) print(m + " ");
print("\n");
foreach (k, v in Button) print(k + " ");
print("\n");

local w = Widget("panel").resize(20, 30);
local b = Button();
print(w + " area " + w.area() + "\n");
print(b + " area " + b.area() + " caption " + b.caption + "\n");
print((b instanceof Widget) + " " + (w instanceof Button) + " " + (Button.getbase() == Widget) + " " + Widget.count + "\n");
local style = Widget.Style();
style.thicker();
print(style.describe() + " " + typeof Widget.Style + "\n");

Widget.setattributes("id", { hidden = false, note = "changed" });
foreach (k, v in Widget.getattributes("id")) print(k + "=" + v + " ");
print("\n");

// Editable members by their attributes, in attribute order.
local editable = [];
foreach (k, v in Button) {
    local a = Button.getattributes(k);
    if (a != null && "order" in a) editable.append([a.order, k, a.label]);
}
editable.sort(@(p, q) p[0] <=> q[0]);
foreach (e in editable) print(e[0] + ":" + e[1] + "(" + e[2] + ") ");
print("\n");

// A copy of the defaults of each field, gathered through a member walk.
local defaults = {};
foreach (k, v in Widget) if (typeof v != "function" && typeof v != "class") defaults[k] <- v;
foreach (k, v in defaults) print(k + "=" + v + " ");
print("\n");
try { Widget.extra <- 1; } catch (e) print("error: " + e + "\n");
Widget.helper <- function() { return "helper of " + name; };
print(w.helper() + "\n");
