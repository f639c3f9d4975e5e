// Free roam: spawns each joining player at a spot of its game with a blip that follows it,
// "/veh <model>" puts a vehicle of the game beside the player (a player keeps three, and they
// go when the player leaves), "/roll" rolls a die, and "joins" at the server console counts
// the joins. The map file adds a few parked vehicles and a pickup.

local joined = 0;

// Where players appear, per game.
local spawnPoints = {};
spawnPoints[GAME_GTA_III] <- [1027.0, -933.0, 15.0]; // Portland
spawnPoints[GAME_GTA_VC] <- [-378.5, -537.5, 17.3]; // Ocean Beach
spawnPoints[GAME_GTA_SA] <- [2495.0, -1687.0, 13.5]; // Grove Street
spawnPoints[GAME_GTA_IV] <- [894.0, -500.0, 14.8]; // Broker

function spawn(client) {
    local point = client.game in spawnPoints ? spawnPoints[client.game] : [0.0, 0.0, 0.0];
    local player = spawnPlayer(client, point);
    if (player != null) {
        // A child of the player: it follows it and goes when the player element goes.
        gta.createBlipAttachedTo(player, 0, 2, 0xFF00FFFF);
    }
}

addEventHandler("OnResourceStart", function(event, resource) {
    if (resource == thisResource) {
        print(thisResource.name + " is running on " + platform.name);
    }
});

addEventHandler("OnPlayerJoined", function(event, client) {
    joined = joined + 1;
    spawn(client);
    message("Welcome to the server! Type /veh <model> for a vehicle, /roll to roll a die.");
});

addEventHandler("OnPlayerChat", function(event, client, text) {
    if (text.find("badword") != null) {
        event.preventDefault(); // the line is neither logged nor relayed
    }
});

// The whole number the text holds, or null for none or nonsense.
function integerOf(text) {
    if (text == null) {
        return null;
    }
    try {
        return text.tointeger();
    } catch (error) {
        return null;
    }
}

// The number of sides asked for, or 6 when none (or nonsense) was given.
function sidesOf(parameters) {
    local sides = integerOf(parameters);
    return sides == null || sides < 2 ? 6 : sides;
}

// The vehicles each player asked for, by client index: a player keeps the last few, and they go
// when the player leaves, so nobody can fill the server with vehicles.
local vehiclesOf = {};
local maxVehiclesPerPlayer = 3;

function destroyQuietly(vehicle) {
    try {
        destroyElement(vehicle);
    } catch (error) {
        // another script destroyed it already
    }
}

// Players type "/veh 400": the vehicle appears a few metres beside them.
addCommandHandler("veh", function(command, parameters, client) {
    local player = client != null && !client.console ? client.player : null;
    local model = integerOf(parameters);
    if (player == null) {
        print("/veh is for players");
    } else if (model == null) {
        messageClient("Usage: /veh <model>", client);
    } else if (!gta.isVehicleModel(model)) {
        messageClient("This game has no vehicle model " + model, client);
    } else {
        local p = player.position;
        if (!(client.index in vehiclesOf)) {
            vehiclesOf[client.index] <- [];
        }
        local list = vehiclesOf[client.index];
        if (list.len() >= maxVehiclesPerPlayer) {
            destroyQuietly(list.remove(0));
        }
        list.append(gta.createVehicle(model, [p.x + 4, p.y, p.z]));
    }
});

addEventHandler("OnPlayerQuit", function(event, client, reason) {
    if (client.index in vehiclesOf) {
        foreach (vehicle in vehiclesOf[client.index]) {
            destroyQuietly(vehicle);
        }
        delete vehiclesOf[client.index];
    }
});

// Players type "/roll" (or "/roll 20") in chat.
addCommandHandler("roll", function(command, parameters, client) {
    local sides = sidesOf(parameters);
    message("Rolled " + (1 + rand() % sides) + " of " + sides);
});

// The operator types "joins" at the console (a player can run it too); "status" is the server's own.
addCommandHandler("joins", function(command, parameters, client) {
    print(thisResource.name + ": " + joined + " joins since the start");
});

// The world clock starts at noon and runs a game minute per real second; "/time" tells it and
// "/time 18" moves it to 18:00.
gta.time.hour = 12;
gta.time.minute = 0;

addCommandHandler("time", function(command, parameters, client) {
    if (parameters != null) {
        try {
            gta.time.hour = parameters.tointeger();
            gta.time.minute = 0;
        } catch (error) {
            // not a number: only tell the time
        }
    }
    message(format("It is %02d:%02d", gta.time.hour, gta.time.minute));
});

// Statistics kept across restarts in stats.db (SQLite, in this resource's folder): each
// nickname's joins and playing time; "/stats" tells a player theirs, "/stats name" another's.
local stats = openDatabase("stats.db");
stats.execute("CREATE TABLE IF NOT EXISTS players (" +
    "name TEXT PRIMARY KEY, joins INTEGER NOT NULL DEFAULT 0, seconds INTEGER NOT NULL DEFAULT 0)");
local joinedAt = {};

addEventHandler("OnPlayerJoined", function(event, client) {
    joinedAt[client.index] <- platform.ticks;
    stats.execute("INSERT INTO players (name, joins) VALUES (?, 1) ON CONFLICT(name) DO UPDATE SET joins = joins + 1",
        client.name);
});

addEventHandler("OnPlayerQuit", function(event, client, reason) {
    if (client.index in joinedAt) {
        local since = joinedAt[client.index];
        delete joinedAt[client.index];
        stats.execute("UPDATE players SET seconds = seconds + ? WHERE name = ?", (platform.ticks - since) / 1000,
            client.name);
    }
});

addCommandHandler("stats", function(command, parameters, client) {
    local name = parameters != null ? parameters : (client != null ? client.name : "");
    local rows = stats.query("SELECT joins, seconds FROM players WHERE name = ?", name);
    local text = rows.len() == 0 ? name + " has never played here"
        : name + ": " + rows[0].joins + " joins, " + (rows[0].seconds / 60) + " minutes played";
    if (client != null && !client.console) {
        messageClient(text, client);
    } else {
        print(text);
    }
});
