// One of three resources (Lua, JavaScript, Squirrel) sharing the connection "shared": each adds
// its row, lists what the others wrote, reads the same values, and counts asynchronously.
local db = openDatabase("shared");
db.execute("CREATE TABLE IF NOT EXISTS notes (seq INTEGER, lang VARCHAR(16))");
db.execute("INSERT INTO notes (seq, lang) SELECT COUNT(*) + 1, ? FROM notes", "squirrel");
local seen = "";
foreach (row in db.query("SELECT lang FROM notes ORDER BY seq"))
    seen += (seen.len() > 0 ? "," : "") + row.lang;
print("db[squirrel] seen " + seen);
local v = db.query("SELECT 6 * 7 AS answer, 'text' AS word, ? AS half, NULL AS missing", 2.5)[0];
print("db[squirrel] values " + v.answer + " " + v.word + " " + v.half + " " + (v.missing == null));
db.queryAsync("SELECT COUNT(*) AS n FROM notes WHERE seq <= ?", 3, function(rows, err) {
    print("db[squirrel] async count " + rows[0].n);
});
