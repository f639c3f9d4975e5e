// Free roam: spawns each joining player at a spot of its game with a blip that follows it,
// "/veh <model>" puts a vehicle of the game beside the player (a player keeps three, and they
// go when the player leaves), "/roll" rolls a die, and "joins" at the server console counts
// the joins. The map file adds a few parked vehicles and a pickup.

let joined = 0;

// Where players appear, per game.
const spawnPoints = {
    [GAME_GTA_III]: [1027.0, -933.0, 15.0], // Portland
    [GAME_GTA_VC]: [-378.5, -537.5, 17.3], // Ocean Beach
    [GAME_GTA_SA]: [2495.0, -1687.0, 13.5], // Grove Street
    [GAME_GTA_IV]: [894.0, -500.0, 14.8], // Broker
};

function spawn(client) {
    const player = spawnPlayer(client, spawnPoints[client.game] || [0, 0, 0]);
    if (player) {
        // A child of the player: it follows it and goes when the player element goes.
        gta.createBlipAttachedTo(player, 0, 2, 0xFF00FFFF);
    }
}

addEventHandler("OnResourceStart", function(event, resource) {
    if (resource == thisResource) {
        console.log(thisResource.name + " is running on " + platform.name);
    }
});

addEventHandler("OnPlayerJoined", function(event, client) {
    joined = joined + 1;
    spawn(client);
    message("Welcome to the server! Type /veh <model> for a vehicle, /roll to roll a die.");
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

// The vehicles each player asked for, by client index: a player keeps the last few, and they go
// when the player leaves, so nobody can fill the server with vehicles.
const vehiclesOf = {};
const maxVehiclesPerPlayer = 3;

function destroyQuietly(vehicle) {
    try {
        destroyElement(vehicle);
    } catch (error) {
        // another script destroyed it already
    }
}

// Players type "/veh 400": the vehicle appears a few metres beside them.
addCommandHandler("veh", function(command, parameters, client) {
    const model = Number(parameters);
    const player = client && !client.console ? client.player : null;
    if (!player) {
        console.log("/veh is for players");
    } else if (!parameters || !Number.isInteger(model)) {
        messageClient("Usage: /veh <model>", client);
    } else if (!gta.isVehicleModel(model)) {
        messageClient("This game has no vehicle model " + model, client);
    } else {
        const p = player.position;
        const list = vehiclesOf[client.index] || [];
        if (list.length >= maxVehiclesPerPlayer) {
            destroyQuietly(list.shift());
        }
        list.push(gta.createVehicle(model, [p.x + 4, p.y, p.z]));
        vehiclesOf[client.index] = list;
    }
});

addEventHandler("OnPlayerQuit", function(event, client, reason) {
    (vehiclesOf[client.index] || []).forEach(destroyQuietly);
    delete vehiclesOf[client.index];
});

// The operator types "joins" at the console (a player can run it too); "status" is the server's own.
addCommandHandler("joins", function(command, parameters, client) {
    console.log(thisResource.name + ": " + joined + " joins since the start");
});

// The world clock starts at noon and runs a game minute per real second; "/time" tells it and
// "/time 18" moves it to 18:00.
gta.time.hour = 12;
gta.time.minute = 0;

function twoDigits(value) {
    return (value < 10 ? "0" : "") + value;
}

addCommandHandler("time", function(command, parameters, client) {
    const hour = Number(parameters);
    if (parameters && Number.isInteger(hour)) {
        gta.time.hour = hour;
        gta.time.minute = 0;
    }
    message("It is " + twoDigits(gta.time.hour) + ":" + twoDigits(gta.time.minute));
});

// Statistics kept across restarts in stats.db (SQLite, in this resource's folder): each
// nickname's joins and playing time; "/stats" tells a player theirs, "/stats name" another's.
const stats = openDatabase("stats.db");
stats.execute("CREATE TABLE IF NOT EXISTS players (" +
    "name TEXT PRIMARY KEY, joins INTEGER NOT NULL DEFAULT 0, seconds INTEGER NOT NULL DEFAULT 0)");
const joinedAt = {};

addEventHandler("OnPlayerJoined", function(event, client) {
    joinedAt[client.index] = platform.ticks;
    stats.execute("INSERT INTO players (name, joins) VALUES (?, 1) ON CONFLICT(name) DO UPDATE SET joins = joins + 1",
        client.name);
});

addEventHandler("OnPlayerQuit", function(event, client, reason) {
    const since = joinedAt[client.index];
    delete joinedAt[client.index];
    if (since !== undefined) {
        stats.execute("UPDATE players SET seconds = seconds + ? WHERE name = ?",
            Math.floor((platform.ticks - since) / 1000), client.name);
    }
});

addCommandHandler("stats", function(command, parameters, client) {
    const name = parameters || (client ? client.name : "");
    const rows = stats.query("SELECT joins, seconds FROM players WHERE name = ?", name);
    const text = rows.length == 0 ? name + " has never played here"
        : name + ": " + rows[0].joins + " joins, " + Math.floor(rows[0].seconds / 60) + " minutes played";
    if (client && !client.console) {
        messageClient(text, client);
    } else {
        console.log(text);
    }
});
