// The detail page has loaded: the values under their labels.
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
        values[label] = texts.join(label === "Subject" ? ", " : " ");
    }
    // The runner downloads the picture under "imgUrl" into the record.
    values["imgUrl"] = PTools.getAtribute(0, 0, "img[data-testid='cover']", "src");
}
PTools.setRequest(values);
