-- One of three resources (Lua, JavaScript, Squirrel) sharing the connection "shared": each adds
-- its row, lists what the others wrote, reads the same values, and counts asynchronously.
local db = openDatabase("shared")
db:execute("CREATE TABLE IF NOT EXISTS notes (seq INTEGER, lang VARCHAR(16))")
db:execute("INSERT INTO notes (seq, lang) SELECT COUNT(*) + 1, ? FROM notes", "lua")
local seen = {}
for _, row in ipairs(db:query("SELECT lang FROM notes ORDER BY seq")) do
    seen[#seen + 1] = row.lang
end
print("db[lua] seen " .. table.concat(seen, ","))
local v = db:query("SELECT 6 * 7 AS answer, 'text' AS word, ? AS half, NULL AS missing", 2.5)[1]
print("db[lua] values " .. v.answer .. " " .. v.word .. " " .. v.half .. " " .. tostring(v.missing == nil))
db:queryAsync("SELECT COUNT(*) AS n FROM notes WHERE seq <= ?", 3, function(rows, err)
    print("db[lua] async count " .. rows[1].n)
end)
