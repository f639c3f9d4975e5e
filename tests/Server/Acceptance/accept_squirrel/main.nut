// One scenario written alike in Lua, JavaScript and Squirrel: every line it prints must read the
// same in the three languages, apart from the resource's own name.
local tag = "accept[squirrel]";
function say(text) {
    print(tag + " " + text);
}
function fixed(number) {
    return format("%.3f", number);
}
// The message of the error the function raises, or "no error".
function caught(action) {
    try {
        action();
        return "no error";
    } catch (error) {
        return "" + error;
    }
}

say("platform " + platform.name + " constants " + SEEK_END + " " + LOGTYPE_WARN + " " + SDLK_F1 + " " +
    GAME_GTA_VC + " " + SERVER_VERSION_MINOR + " " + COLOUR_RED);
local infinity = 1e38 * 1e38 * 1e38;
say("colour " + toColour(255, 0, 0) + " saturated " + (toColour(infinity, -infinity, 0) == 0xFFFF0000));
say("inPoly " + inPoly(Vec2(5, 5), [0, 0], [10, 0], [10, 10], [0, 10]) + " " +
    inPoly([15, 5], [0, 0], [10, 0], [10, 10], [0, 10]));

// Events: a custom event whose first handler cancels it, a handler that throws, handlers bound to
// this resource and unbound ones.
addEvent("OnAcceptCheck", 1);
addEventHandler("OnAcceptCheck", function(event, value) {
    say("first handler got " + value);
    event.preventDefault();
});
addEventHandler("OnAcceptCheck", function(event, value) {
    say("second handler sees prevented " + event.isDefaultPrevented());
});
say("trigger returned " + triggerEvent("OnAcceptCheck", null, "ping"));
addEvent("OnAcceptBoom", 0);
addEventHandler("OnAcceptBoom", function(event) {
    throw "event handler failed on purpose";
});
say("boom trigger returned " + triggerEvent("OnAcceptBoom"));
say("unknown event " + caught(function() { return triggerEvent("OnNoSuchEvent"); }));
addEventHandler("OnResourceStart", function(event, resource) {
    if (resource == thisResource) {
        say("unbound start handler for " + resource.name);
    }
});
bindEventHandler("OnResourceStart", thisResource, function(event, resource) {
    say("bound start handler, started " + resource.isStarted + " starting " + resource.isStarting);
    say("ready for commands");
});
local stopRefused = false;
bindEventHandler("OnResourceStop", thisResource, function(event, resource) {
    if (!stopRefused) {
        stopRefused = true;
        say("refusing the first stop");
        event.preventDefault();
        return;
    }
    say("stopping");
});

// XML written through a stream and read back.
local out = createFile("accept.xml");
out.writeBytes("<config mode=\"fast\"><item name=\"a\" weight=\"12kg\"/><item name=\"b\" weight=\"3.5\"/>" +
    "<item name=\"c\" on=\"true\">some text</item></config>");
out.close();
local doc = XmlDocument();
say("xml load " + doc.load(openFile("accept.xml")));
local root = doc.rootElement;
say("xml root " + root.name + " mode " + root.getStringAttribute("mode") + " children " + root.childrenCount);
foreach (item in root.children) {
    say("xml item " + item.name + " " + item.getStringAttribute("name") + " parent " + item.parent.name +
        " text [" + item.text + "]");
}
local items = root.children;
say("xml weight " + items[0].getIntegerAttribute("weight") + " " + fixed(items[1].getFloatAttribute("weight")) +
    " on " + items[2].getBoolAttribute("on"));
say("xml missing " + caught(function() { return items[0].getStringAttribute("colour"); }));
local bad = createFile("bad.xml");
bad.writeBytes("not xml at all");
bad.close();
say("xml bad load " + doc.load(openFile("bad.xml")) + " root kept " + (doc.rootElement == root));
root.clear();
say("xml after clear " + root.childrenCount + " " + items[1].getStringAttribute("name"));

// Vectors and matrices.
local a = Vec3(1, 2, 3), b = Vec3(4, 6, 3);
say("vec distance " + fixed(a.distance(b)) + " dot " + fixed(a.dotProduct(b)) + " length " + fixed(a.length));
say("vec cross " + a.crossProduct(b) + " mid " + a.midPoint(b));
say("vec interpolate " + a.interpolate(b, 2) + " extrapolate " + a.extrapolate(b, 2));
local n = Vec3(3, 0, 4);
say("vec normalise " + fixed(n.normalise()) + " now " + n);
n.z = 7;
say("vec set z " + fixed(n.z) + " " + Vec2(1.5, -2));
local move = Matrix4x4();
move.setTranslate(Vec3(1, 2, 3));
local turn = Matrix4x4();
turn.setRotateZ(PI / 2);
local both = Matrix4x4();
both.setMultiply(turn, move);
say("matrix moves (1, 0, 0) to " + both.transformCoordinate(Vec3(1, 0, 0)));
local back = Matrix4x4();
say("matrix inverse " + back.setInverse(both) + " back to " +
    back.transformCoordinate(both.transformCoordinate([1, 0, 0])));
say("matrix element " + fixed(both.getElement(12)) + " " + fixed(both.m42) + " bad " +
    caught(function() { return both.getElement(16); }));
say("matrix singular gives nothing " + (back.setInverse(Matrix4x4()) == null));

// Streams.
local stream = createFile("accept.bin");
stream.writeInt32(-5);
stream.writeString("hello");
stream.writeFloat(1.5);
stream.writeUInt8(255);
stream.close();
stream = openFile("accept.bin");
say("stream length " + stream.length + " int " + stream.readInt32() + " string " + stream.readString() +
    " float " + fixed(stream.readFloat()) + " byte " + stream.readUInt8() + " at " + stream.position);
say("stream past the end " + caught(function() { return stream.readInt16(); }));
stream.close();
say("stream closed " + caught(function() { return stream.readInt8(); }));
stream = openFile("accept.bin");
say("stream clamped read " + stream.readBytes(1000000).len());
stream.close();

// Exports of resources in each language.
foreach (language in ["lua", "js", "squirrel"]) {
    local exporter = findResourceByName("export_" + language);
    say("export " + exporter.getExport("describe")("text", 7, Vec3(1, 2, 3)));
    local failure = caught(function() { return exporter.getExport("fail")(); });
    say("export failure " + (failure.find("failed on purpose") != null ? "reported" : "lost"));
}
local deep = [];
for (local i = 0; i < 70; i++) {
    deep = [deep];
}
say("deep value " + caught(function() { return toColour(deep, 0, 0); }));

// Commands (the operator types them), a key bind (a client presses F1), then timers and the stop.
addCommandHandler("acceptcmd", function(command, parameters, client) {
    say("command " + command + " [" + (parameters == null ? "none" : parameters) + "]");
});
addCommandHandler("acceptfail", function(command, parameters, client) {
    throw "command handler failed on purpose";
});
bindKey(SDLK_F1, KEYSTATE_DOWN, function(event, client) {
    say("key " + event.keyCode + " down " + event.down);
});
addCommandHandler("accepttimers", function(command, parameters, client) {
    setImmediate(function() {
        say("immediate");
        local runs = 0;
        local interval = null;
        interval = setInterval(function(step) {
            runs = runs + step;
            say("interval run " + runs);
            if (runs == 3) {
                say("interval cleared " + clearInterval(interval));
                setTimeout(function(word, number) {
                    say("timeout " + word + " " + number);
                    say("first stop " + thisResource.stop());
                    setTimeout(function() { thisResource.stop(); }, 0);
                }, 20, "late", 7);
            }
        }, 10, 1);
    });
});
