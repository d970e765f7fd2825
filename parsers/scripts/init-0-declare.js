// Runs whenever the bundle is installed: the parsers it offers, their
// localizations (name: language code) and search indexes (name: category).
PTools.setParserList(["Worldcat"]);
PTools.setParserLang({"English": "en", "Deutsch": "de", "Français": "fr", "Español": "es",
                      "Italiano": "it"});
PTools.setParserIndex({"Veruz": "book"});
