// The search page: by code when there is one, else by title. URL 2 is the
// base of the item links. The site is the program's setting.
var query = PTools.searchCode !== "" ? "bn:" + PTools.searchCode : PTools.searchName;
PTools.setRequest(PTools.siteAddress + "/search?q=" + encodeURIComponent(query)
                  + "&itemSubTypeModified=book-printbook&lang=" + PTools.langCode,
                  PTools.siteAddress + "/title/");
