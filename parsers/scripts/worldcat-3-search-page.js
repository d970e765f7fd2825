// The search page has loaded: one result per hit, with its picture, its
// display name and its record number.
var results = [];
var count = PTools.findAllElements("li[data-testid^='search-result']", "", "");
for (var i = 0; i < count; ++i) {
    var link = PTools.getAtribute(0, i, "a[href*='/title/']", "href");
    var id = link ? link.replace(/^.*\/title\//, "").replace(/[?#].*$/, "") : "";
    if (id === "")
        continue;
    var title = PTools.getElements(0, i, "h2", "", "");
    var author = PTools.getElements(0, i, "[data-testid^='author']", "", "");
    var image = PTools.getAtribute(0, i, "img", "src");
    results.push({
        image: image ? image : "",
        name: (title.length ? title[0] : id) + (author.length ? " / " + author[0] : ""),
        id: id
    });
}
PTools.setRequest(results);
