// Functions the scenario resources call across resources and languages.
exportFunction("describe", function(text, number, vector) {
    return "squirrel got " + text + " " + number + " " + vector;
});
exportFunction("fail", function() {
    throw "export failed on purpose";
});
