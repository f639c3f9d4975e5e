// Functions the scenario resources call across resources and languages.
exportFunction("describe", function(text, number, vector) {
    return "js got " + text + " " + number + " " + vector;
});
exportFunction("fail", function() {
    throw new Error("export failed on purpose");
});
