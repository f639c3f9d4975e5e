throw "custom";
