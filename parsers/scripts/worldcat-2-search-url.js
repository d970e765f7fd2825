// The search page: by code when there is one, else by title. URL 2 is the
// base of the item links.
var query = PTools.searchCode !== "" ? "bn:" + PTools.searchCode : PTools.searchName;
PTools.setRequest("https://search.worldcat.org/search?q=" + encodeURIComponent(query)
                  + "&itemSubTypeModified=book-printbook&lang=" + PTools.langCode,
                  "https://search.worldcat.org/title/");
