// The detail page has loaded: the values under their labels. Authors and
// subjects are lists joined by ", " (an author's own commas are dropped, as
// the program splits the list there).
var labels = {
    "Title": "[data-testid='title']",
    "Authors": "[data-testid^='author']",
    "ISBN / ID": "[data-testid='isbn']",
    "Publisher": "[data-testid='publisher']",
    "Year": "[data-testid='publication-date']",
    "Language": "[data-testid='language']",
    "Format": "[data-testid='format']",
    "Edition": "[data-testid='edition']",
    "Subject": "[data-testid='subjects'] li",
    "Plot": "[data-testid='summary']"
};
var values = {};
if (PTools.findAllElements("main", "", "") > 0) {
    for (var label in labels) {
        var texts = PTools.getElements(0, 0, labels[label], "", "");
        if (label === "Authors") {
            for (var i = 0; i < texts.length; ++i)
                texts[i] = texts[i].replace(/,/g, "");
        }
        var list = label === "Authors" || label === "Subject";
        values[label] = texts.join(list ? ", " : " ");
    }
    // The runner downloads the picture under "imgUrl" into the record; an
    // address relative to this page is read against it.
    values["imgUrl"] = PTools.getAtribute(0, 0, "img[data-testid='cover']", "src");
}
PTools.setRequest(values);
