local Shape = {}
Shape.__index = Shape
function Shape.new(cls, a, b) local o = setmetatable({}, cls); o.x = a; o.y = b; return o end
function Shape:area() return 0 end
function Shape:move(dx, dy) self.x = self.x + dx; self.y = self.y + dy end
local Rect = setmetatable({}, {__index = Shape})
Rect.__index = Rect
function Rect.create(a, b, c, d) local o = Shape.new(Rect, a, b); o.w = c; o.h = d; return o end
function Rect:area() return self.w * self.h end
local Circle = setmetatable({}, {__index = Shape})
Circle.__index = Circle
function Circle.create(a, b, c) local o = Shape.new(Circle, a, b); o.r = c; return o end
function Circle:area() return 3 * self.r * self.r end
local function instanceof(o, cls)
    local mt = getmetatable(o)
    while mt do
        if mt == cls then return true end
        local parent = getmetatable(mt)
        mt = parent and parent.__index
    end
    return false
end
local shapes = {}
for i = 0, 1999 do
    shapes[#shapes + 1] = i % 2 == 1 and Rect.create(i, i, i % 7, i % 5) or Circle.create(i, -i, i % 9)
end
local total, rects = 0, 0
for round = 0, 99 do
    for _, s in ipairs(shapes) do
        s:move(1, -1)
        total = total + s:area() + s.x - s.y
        if instanceof(s, Rect) then rects = rects + 1 end
    end
end
return total + rects
