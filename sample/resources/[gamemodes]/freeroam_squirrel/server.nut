// Free roam: greets players, answers "/roll" from chat and "status" at the server console.

local joined = 0;

addEventHandler("OnResourceStart", function(event, resource) {
    if (resource == thisResource) {
        print(thisResource.name + " is running on " + platform.name);
    }
});

addEventHandler("OnPlayerJoined", function(event, client) {
    joined = joined + 1;
    message("Welcome to the server! Type /roll to roll a die.");
});

addEventHandler("OnPlayerChat", function(event, client, text) {
    if (text.find("badword") != null) {
        event.preventDefault(); // the line is neither logged nor relayed
    }
});

// The number of sides asked for, or 6 when none (or nonsense) was given.
function sidesOf(parameters) {
    if (parameters == null) {
        return 6;
    }
    try {
        local sides = parameters.tointeger();
        return sides < 2 ? 6 : sides;
    } catch (error) {
        return 6;
    }
}

// Players type "/roll" (or "/roll 20") in chat.
addCommandHandler("roll", function(command, parameters, client) {
    local sides = sidesOf(parameters);
    message("Rolled " + (1 + rand() % sides) + " of " + sides);
});

// The operator types "status" at the console (a player can run it too).
addCommandHandler("status", function(command, parameters, client) {
    print(thisResource.name + ": " + joined + " joins since the start");
});
