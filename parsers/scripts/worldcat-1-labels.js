// The labels a Worldcat detail record delivers.
PTools.setParserSel(["Title", "Authors", "ISBN / ID", "Publisher", "Year", "Language",
                     "Format", "Edition", "Subject", "Plot", "Links"]);
