// One of three resources (Lua, JavaScript, Squirrel) sharing the connection "shared": each adds
// its row, lists what the others wrote, reads the same values, and counts asynchronously.
const db = openDatabase("shared");
db.execute("CREATE TABLE IF NOT EXISTS notes (seq INTEGER, lang VARCHAR(16))");
db.execute("INSERT INTO notes (seq, lang) SELECT COUNT(*) + 1, ? FROM notes", "js");
const seen = db.query("SELECT lang FROM notes ORDER BY seq").map(row => row.lang);
console.log("db[js] seen " + seen.join(","));
const v = db.query("SELECT 6 * 7 AS answer, 'text' AS word, ? AS half, NULL AS missing", 2.5)[0];
console.log("db[js] values " + v.answer + " " + v.word + " " + v.half + " " + (v.missing == null));
db.queryAsync("SELECT COUNT(*) AS n FROM notes WHERE seq <= ?", 3, function(rows, err) {
    console.log("db[js] async count " + rows[0].n);
});
