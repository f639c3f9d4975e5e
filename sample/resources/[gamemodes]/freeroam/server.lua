-- Free roam: spawns each joining player at a spot of its game with a blip that follows it,
-- "/veh <model>" puts a vehicle of the game beside the player (a player keeps three, and they
-- go when the player leaves), "/roll" rolls a die, and "joins" at the server console counts
-- the joins. The map file adds a few parked vehicles and a pickup.

local joined = 0

-- Where players appear, per game.
local spawnPoints = {
    [GAME_GTA_III] = {1027.0, -933.0, 15.0}, -- Portland
    [GAME_GTA_VC] = {-378.5, -537.5, 17.3},  -- Ocean Beach
    [GAME_GTA_SA] = {2495.0, -1687.0, 13.5}, -- Grove Street
    [GAME_GTA_IV] = {894.0, -500.0, 14.8},   -- Broker
}

local function spawn(client)
    local player = spawnPlayer(client, spawnPoints[client.game] or {0, 0, 0})
    if player then
        -- A child of the player: it follows it and goes when the player element goes.
        gta.createBlipAttachedTo(player, 0, 2, 0xFF00FFFF)
    end
end

addEventHandler("OnResourceStart", function(event, resource)
    if resource == thisResource then
        print(thisResource.name .. " is running on " .. platform.name)
    end
end)

addEventHandler("OnPlayerJoined", function(event, client)
    joined = joined + 1
    spawn(client)
    message("Welcome to the server! Type /veh <model> for a vehicle, /roll to roll a die.")
end)

addEventHandler("OnPlayerChat", function(event, client, text)
    if text:find("badword", 1, true) then
        event:preventDefault() -- the line is neither logged nor relayed
    end
end)

-- Players type "/roll" (or "/roll 20") in chat.
addCommandHandler("roll", function(command, parameters, client)
    local sides = math.tointeger(tonumber(parameters)) or 6
    if sides < 2 then sides = 6 end
    message("Rolled " .. math.random(1, sides) .. " of " .. sides)
end)

-- The vehicles each player asked for, by client index: a player keeps the last few, and they go
-- when the player leaves, so nobody can fill the server with vehicles.
local vehiclesOf = {}
local maxVehiclesPerPlayer = 3

local function destroyQuietly(vehicle)
    pcall(destroyElement, vehicle) -- another script may have destroyed it already
end

-- Players type "/veh 400": the vehicle appears a few metres beside them.
addCommandHandler("veh", function(command, parameters, client)
    local model = math.tointeger(tonumber(parameters))
    local player = client and not client.console and client.player
    if not player then
        print("/veh is for players")
    elseif not model then
        messageClient("Usage: /veh <model>", client)
    elseif not gta.isVehicleModel(model) then
        messageClient("This game has no vehicle model " .. model, client)
    else
        local p = player.position
        local list = vehiclesOf[client.index] or {}
        if #list >= maxVehiclesPerPlayer then
            destroyQuietly(table.remove(list, 1))
        end
        list[#list + 1] = gta.createVehicle(model, {p.x + 4, p.y, p.z})
        vehiclesOf[client.index] = list
    end
end)

addEventHandler("OnPlayerQuit", function(event, client, reason)
    for _, vehicle in ipairs(vehiclesOf[client.index] or {}) do
        destroyQuietly(vehicle)
    end
    vehiclesOf[client.index] = nil
end)

-- The operator types "joins" at the console (a player can run it too); "status" is the server's own.
addCommandHandler("joins", function(command, parameters, client)
    print(thisResource.name .. ": " .. joined .. " joins since the start")
end)

-- The world clock starts at noon and runs a game minute per real second; "/time" tells it and
-- "/time 18" moves it to 18:00.
gta.time.hour = 12
gta.time.minute = 0

addCommandHandler("time", function(command, parameters, client)
    local hour = math.tointeger(tonumber(parameters))
    if hour then
        gta.time.hour = hour
        gta.time.minute = 0
    end
    message(string.format("It is %02d:%02d", gta.time.hour, gta.time.minute))
end)

-- Statistics kept across restarts in stats.db (SQLite, in this resource's folder): each
-- nickname's joins and playing time; "/stats" tells a player theirs, "/stats name" another's.
local stats = openDatabase("stats.db")
stats:execute([[CREATE TABLE IF NOT EXISTS players (
    name TEXT PRIMARY KEY, joins INTEGER NOT NULL DEFAULT 0, seconds INTEGER NOT NULL DEFAULT 0)]])
local joinedAt = {}

addEventHandler("OnPlayerJoined", function(event, client)
    joinedAt[client.index] = platform.ticks
    stats:execute("INSERT INTO players (name, joins) VALUES (?, 1) ON CONFLICT(name) DO UPDATE SET joins = joins + 1",
        client.name)
end)

addEventHandler("OnPlayerQuit", function(event, client, reason)
    local since = joinedAt[client.index]
    joinedAt[client.index] = nil
    if since then
        stats:execute("UPDATE players SET seconds = seconds + ? WHERE name = ?", (platform.ticks - since) // 1000,
            client.name)
    end
end)

addCommandHandler("stats", function(command, parameters, client)
    local name = parameters or (client and client.name) or ""
    local rows = stats:query("SELECT joins, seconds FROM players WHERE name = ?", name)
    local text = #rows == 0 and (name .. " has never played here")
        or string.format("%s: %d joins, %d minutes played", name, rows[1].joins, rows[1].seconds // 60)
    if client and not client.console then
        messageClient(text, client)
    else
        print(text)
    end
end)
