// Free roam: greets players, answers "/roll" from chat and "status" at the server console.

let joined = 0;

addEventHandler("OnResourceStart", function(event, resource) {
    if (resource == thisResource) {
        console.log(thisResource.name + " is running on " + platform.name);
    }
});

addEventHandler("OnPlayerJoined", function(event, client) {
    joined = joined + 1;
    message("Welcome to the server! Type /roll to roll a die.");
});

addEventHandler("OnPlayerChat", function(event, client, text) {
    if (text.indexOf("badword") >= 0) {
        event.preventDefault(); // the line is neither logged nor relayed
    }
});

// Players type "/roll" (or "/roll 20") in chat.
addCommandHandler("roll", function(command, parameters, client) {
    let sides = Number(parameters);
    if (!Number.isInteger(sides) || sides < 2) {
        sides = 6;
    }
    message("Rolled " + (1 + Math.floor(Math.random() * sides)) + " of " + sides);
});

// The operator types "status" at the console (a player can run it too).
addCommandHandler("status", function(command, parameters, client) {
    console.log(thisResource.name + ": " + joined + " joins since the start");
});
