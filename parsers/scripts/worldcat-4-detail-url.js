// The detail page of the chosen hit, on the site the program's setting names.
PTools.requestDetail = PTools.siteAddress + "/title/" + encodeURIComponent(PTools.itemId);
