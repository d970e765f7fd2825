// The detail page of the chosen hit.
PTools.requestDetail = "https://search.worldcat.org/title/" + encodeURIComponent(PTools.itemId);
