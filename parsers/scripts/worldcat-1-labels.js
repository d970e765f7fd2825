// The labels a Worldcat detail record delivers ("Image": the cover).
PTools.setParserSel(["Title", "Authors", "ISBN / ID", "Publisher", "Year", "Language",
                     "Format", "Edition", "Subject", "Plot", "Links", "Image"]);
