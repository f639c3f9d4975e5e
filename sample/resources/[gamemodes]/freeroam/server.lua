-- Free roam: greets players, answers "/roll" from chat and "status" at the server console.

local joined = 0

addEventHandler("OnResourceStart", function(event, resource)
    if resource == thisResource then
        print(thisResource.name .. " is running on " .. platform.name)
    end
end)

addEventHandler("OnPlayerJoined", function(event, client)
    joined = joined + 1
    message("Welcome to the server! Type /roll to roll a die.")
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

-- The operator types "status" at the console (a player can run it too).
addCommandHandler("status", function(command, parameters, client)
    print(thisResource.name .. ": " .. joined .. " joins since the start")
end)
