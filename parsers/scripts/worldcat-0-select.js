// Worldcat became the current parser: it needs no preparation.
PTools.scriptLog("Worldcat selected");
