-- Functions the scenario resources call across resources and languages.
exportFunction("describe", function(text, number, vector)
    return "lua got " .. text .. " " .. number .. " " .. tostring(vector)
end)
exportFunction("fail", function()
    error("export failed on purpose")
end)
