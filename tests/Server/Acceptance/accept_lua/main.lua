-- One scenario written alike in Lua, JavaScript and Squirrel: every line it prints must read the
-- same in the three languages, apart from the resource's own name.
local tag = "accept[lua]"
local function say(text) print(tag .. " " .. text) end
local function fixed(number) return string.format("%.3f", number) end
-- The message of the error the function raises (without the position Lua puts first), or "no error".
local function caught(action)
    local ok, message = pcall(action)
    if ok then return "no error" end
    local text = tostring(message):gsub("^[^:]+:%d+: ", "", 1)
    return text
end

say("platform " .. platform.name .. " constants " .. SEEK_END .. " " .. LOGTYPE_WARN .. " " .. SDLK_F1 .. " " ..
    GAME_GTA_VC .. " " .. SERVER_VERSION_MINOR .. " " .. COLOUR_RED)
say("colour " .. toColour(255, 0, 0) .. " saturated " .. tostring(toColour(math.huge, -math.huge, 0) == 0xFFFF0000))
say("inPoly " .. tostring(inPoly(Vec2(5, 5), {0, 0}, {10, 0}, {10, 10}, {0, 10})) .. " " ..
    tostring(inPoly({15, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10})))

-- Events: a custom event whose first handler cancels it, a handler that throws, handlers bound to
-- this resource and unbound ones.
addEvent("OnAcceptCheck", 1)
addEventHandler("OnAcceptCheck", function(event, value)
    say("first handler got " .. value)
    event:preventDefault()
end)
addEventHandler("OnAcceptCheck", function(event, value)
    say("second handler sees prevented " .. tostring(event:isDefaultPrevented()))
end)
say("trigger returned " .. tostring(triggerEvent("OnAcceptCheck", nil, "ping")))
addEvent("OnAcceptBoom", 0)
addEventHandler("OnAcceptBoom", function(event)
    error("event handler failed on purpose")
end)
say("boom trigger returned " .. tostring(triggerEvent("OnAcceptBoom")))
say("unknown event " .. caught(function() return triggerEvent("OnNoSuchEvent") end))
addEventHandler("OnResourceStart", function(event, resource)
    if resource == thisResource then say("unbound start handler for " .. resource.name) end
end)
bindEventHandler("OnResourceStart", thisResource, function(event, resource)
    say("bound start handler, started " .. tostring(resource.isStarted) .. " starting " .. tostring(resource.isStarting))
    say("ready for commands")
end)
local stopRefused = false
bindEventHandler("OnResourceStop", thisResource, function(event, resource)
    if not stopRefused then
        stopRefused = true
        say("refusing the first stop")
        event:preventDefault()
        return
    end
    say("stopping")
end)

-- XML written through a stream and read back.
local out = createFile("accept.xml")
out:writeBytes('<config mode="fast"><item name="a" weight="12kg"/><item name="b" weight="3.5"/>' ..
    '<item name="c" on="true">some text</item></config>')
out:close()
local doc = XmlDocument()
say("xml load " .. tostring(doc:load(openFile("accept.xml"))))
local root = doc.rootElement
say("xml root " .. root.name .. " mode " .. root:getStringAttribute("mode") .. " children " .. root.childrenCount)
for _, item in ipairs(root.children) do
    say("xml item " .. item.name .. " " .. item:getStringAttribute("name") .. " parent " .. item.parent.name ..
        " text [" .. item.text .. "]")
end
local items = root.children
say("xml weight " .. items[1]:getIntegerAttribute("weight") .. " " .. fixed(items[2]:getFloatAttribute("weight")) ..
    " on " .. tostring(items[3]:getBoolAttribute("on")))
say("xml missing " .. caught(function() return items[1]:getStringAttribute("colour") end))
local bad = createFile("bad.xml")
bad:writeBytes("not xml at all")
bad:close()
say("xml bad load " .. tostring(doc:load(openFile("bad.xml"))) .. " root kept " .. tostring(doc.rootElement == root))
root:clear()
say("xml after clear " .. root.childrenCount .. " " .. items[2]:getStringAttribute("name"))

-- Vectors and matrices.
local a, b = Vec3(1, 2, 3), Vec3(4, 6, 3)
say("vec distance " .. fixed(a:distance(b)) .. " dot " .. fixed(a:dotProduct(b)) .. " length " .. fixed(a.length))
say("vec cross " .. tostring(a:crossProduct(b)) .. " mid " .. tostring(a:midPoint(b)))
say("vec interpolate " .. tostring(a:interpolate(b, 2)) .. " extrapolate " .. tostring(a:extrapolate(b, 2)))
local n = Vec3(3, 0, 4)
say("vec normalise " .. fixed(n:normalise()) .. " now " .. tostring(n))
n.z = 7
say("vec set z " .. fixed(n.z) .. " " .. tostring(Vec2(1.5, -2)))
local move = Matrix4x4()
move:setTranslate(Vec3(1, 2, 3))
local turn = Matrix4x4()
turn:setRotateZ(math.pi / 2)
local both = Matrix4x4()
both:setMultiply(turn, move)
say("matrix moves (1, 0, 0) to " .. tostring(both:transformCoordinate(Vec3(1, 0, 0))))
local back = Matrix4x4()
say("matrix inverse " .. tostring(back:setInverse(both)) .. " back to " ..
    tostring(back:transformCoordinate(both:transformCoordinate({1, 0, 0}))))
say("matrix element " .. fixed(both:getElement(12)) .. " " .. fixed(both.m42) .. " bad " ..
    caught(function() return both:getElement(16) end))
say("matrix singular gives nothing " .. tostring(back:setInverse(Matrix4x4()) == nil))

-- Streams.
local stream = createFile("accept.bin")
stream:writeInt32(-5)
stream:writeString("hello")
stream:writeFloat(1.5)
stream:writeUInt8(255)
stream:close()
stream = openFile("accept.bin")
say("stream length " .. stream.length .. " int " .. stream:readInt32() .. " string " .. stream:readString() ..
    " float " .. fixed(stream:readFloat()) .. " byte " .. stream:readUInt8() .. " at " .. stream.position)
say("stream past the end " .. caught(function() return stream:readInt16() end))
stream:close()
say("stream closed " .. caught(function() return stream:readInt8() end))
stream = openFile("accept.bin")
say("stream clamped read " .. #stream:readBytes(1000000))
stream:close()

-- Exports of resources in each language.
for _, language in ipairs({"lua", "js", "squirrel"}) do
    local exporter = findResourceByName("export_" .. language)
    say("export " .. exporter:getExport("describe")("text", 7, Vec3(1, 2, 3)))
    say("export failure " .. (caught(function() return exporter:getExport("fail")() end):find("failed on purpose", 1,
        true) and "reported" or "lost"))
end
local deep = {}
for _ = 1, 70 do deep = {deep} end
say("deep value " .. caught(function() return toColour(deep, 0, 0) end))

-- Commands (the operator types them), a key bind (a client presses F1), then timers and the stop.
addCommandHandler("acceptcmd", function(command, parameters, client)
    say("command " .. command .. " [" .. (parameters or "none") .. "]")
end)
addCommandHandler("acceptfail", function(command, parameters, client)
    error("command handler failed on purpose")
end)
bindKey(SDLK_F1, KEYSTATE_DOWN, function(event, client)
    say("key " .. event.keyCode .. " down " .. event.down)
end)
addCommandHandler("accepttimers", function(command, parameters, client)
    setImmediate(function()
        say("immediate")
        local runs = 0
        local interval
        interval = setInterval(function(step)
            runs = runs + step
            say("interval run " .. runs)
            if runs == 3 then
                say("interval cleared " .. tostring(clearInterval(interval)))
                setTimeout(function(word, number)
                    say("timeout " .. word .. " " .. number)
                    say("first stop " .. tostring(thisResource:stop()))
                    setTimeout(function() thisResource:stop() end, 0)
                end, 20, "late", 7)
            end
        end, 10, 1)
    end)
end)
