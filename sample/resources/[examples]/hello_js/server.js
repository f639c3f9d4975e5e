// Says hello when it starts; "hellojs <name>" at the server console answers with a greeting.

addEventHandler("OnResourceStart", function(event, resource) {
    if (resource == thisResource) {
        console.log("hello_js: JavaScript is running on " + platform.name);
    }
});

addCommandHandler("hellojs", function(command, parameters, client) {
    console.log("Hello from JavaScript, " + (parameters || "operator") + "!");
});
