// One scenario written alike in Lua, JavaScript and Squirrel: every line it prints must read the
// same in the three languages, apart from the resource's own name.
const tag = "accept[js]";
function say(text) {
    console.log(tag + " " + text);
}
function fixed(number) {
    return number.toFixed(3);
}
// The message of the error the function raises, or "no error".
function caught(action) {
    try {
        action();
        return "no error";
    } catch (error) {
        return error instanceof Error ? error.message : String(error);
    }
}

say("platform " + platform.name + " constants " + SEEK_END + " " + LOGTYPE_WARN + " " + SDLK_F1 + " " +
    GAME_GTA_VC + " " + SERVER_VERSION_MINOR + " " + COLOUR_RED);
say("colour " + toColour(255, 0, 0) + " saturated " + (toColour(Infinity, -Infinity, 0) == 0xFFFF0000));
say("inPoly " + inPoly(new Vec2(5, 5), [0, 0], [10, 0], [10, 10], [0, 10]) + " " +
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
    throw new Error("event handler failed on purpose");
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
let stopRefused = false;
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
const out = createFile("accept.xml");
out.writeBytes('<config mode="fast"><item name="a" weight="12kg"/><item name="b" weight="3.5"/>' +
    '<item name="c" on="true">some text</item></config>');
out.close();
const doc = new XmlDocument();
say("xml load " + doc.load(openFile("accept.xml")));
const root = doc.rootElement;
say("xml root " + root.name + " mode " + root.getStringAttribute("mode") + " children " + root.childrenCount);
for (const item of root.children) {
    say("xml item " + item.name + " " + item.getStringAttribute("name") + " parent " + item.parent.name +
        " text [" + item.text + "]");
}
const items = root.children;
say("xml weight " + items[0].getIntegerAttribute("weight") + " " + fixed(items[1].getFloatAttribute("weight")) +
    " on " + items[2].getBoolAttribute("on"));
say("xml missing " + caught(function() { return items[0].getStringAttribute("colour"); }));
const bad = createFile("bad.xml");
bad.writeBytes("not xml at all");
bad.close();
say("xml bad load " + doc.load(openFile("bad.xml")) + " root kept " + (doc.rootElement == root));
root.clear();
say("xml after clear " + root.childrenCount + " " + items[1].getStringAttribute("name"));

// Vectors and matrices.
const a = new Vec3(1, 2, 3), b = new Vec3(4, 6, 3);
say("vec distance " + fixed(a.distance(b)) + " dot " + fixed(a.dotProduct(b)) + " length " + fixed(a.length));
say("vec cross " + a.crossProduct(b) + " mid " + a.midPoint(b));
say("vec interpolate " + a.interpolate(b, 2) + " extrapolate " + a.extrapolate(b, 2));
const n = new Vec3(3, 0, 4);
say("vec normalise " + fixed(n.normalise()) + " now " + n);
n.z = 7;
say("vec set z " + fixed(n.z) + " " + new Vec2(1.5, -2));
const move = new Matrix4x4();
move.setTranslate(new Vec3(1, 2, 3));
const turn = new Matrix4x4();
turn.setRotateZ(Math.PI / 2);
const both = new Matrix4x4();
both.setMultiply(turn, move);
say("matrix moves (1, 0, 0) to " + both.transformCoordinate(new Vec3(1, 0, 0)));
const back = new Matrix4x4();
say("matrix inverse " + back.setInverse(both) + " back to " +
    back.transformCoordinate(both.transformCoordinate([1, 0, 0])));
say("matrix element " + fixed(both.getElement(12)) + " " + fixed(both.m42) + " bad " +
    caught(function() { return both.getElement(16); }));
say("matrix singular gives nothing " + (back.setInverse(new Matrix4x4()) == null));

// Streams.
let stream = createFile("accept.bin");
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
say("stream clamped read " + stream.readBytes(1000000).byteLength);
stream.close();

// Exports of resources in each language.
for (const language of ["lua", "js", "squirrel"]) {
    const exporter = findResourceByName("export_" + language);
    say("export " + exporter.getExport("describe")("text", 7, new Vec3(1, 2, 3)));
    say("export failure " +
        (caught(function() { return exporter.getExport("fail")(); }).indexOf("failed on purpose") >= 0 ? "reported"
                                                                                                       : "lost"));
}
let deep = [];
for (let i = 0; i < 70; i++) {
    deep = [deep];
}
say("deep value " + caught(function() { return toColour(deep, 0, 0); }));

// Commands (the operator types them), a key bind (a client presses F1), then timers and the stop.
addCommandHandler("acceptcmd", function(command, parameters, client) {
    say("command " + command + " [" + (parameters == null ? "none" : parameters) + "]");
});
addCommandHandler("acceptfail", function(command, parameters, client) {
    throw new Error("command handler failed on purpose");
});
bindKey(SDLK_F1, KEYSTATE_DOWN, function(event, client) {
    say("key " + event.keyCode + " down " + event.down);
});
addCommandHandler("accepttimers", function(command, parameters, client) {
    setImmediate(function() {
        say("immediate");
        let runs = 0;
        const interval = setInterval(function(step) {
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
