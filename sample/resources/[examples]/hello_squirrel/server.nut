// Says hello when it starts; "hellosq <name>" at the server console answers with a greeting.

addEventHandler("OnResourceStart", function(event, resource) {
    if (resource == thisResource) {
        print("hello_squirrel: Squirrel is running on " + platform.name);
    }
});

addCommandHandler("hellosq", function(command, parameters, client) {
    print("Hello from Squirrel, " + (parameters != null ? parameters : "operator") + "!");
});
