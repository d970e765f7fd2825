// The labels the parsers report, with the field of the standard book
// collection each one goes into by default. Text rows (TYPE_STRING) may go
// into any text, category, authors or tags field; the picture row into a
// picture list.
PTools.setFieldsSetTmp([
    {name: "Title", idName: "title", isHide: false, type: "TYPE_STRING"},
    {name: "Authors", idName: "authors", isHide: false, type: "TYPE_STRING"},
    {name: "ISBN / ID", idName: "id", isHide: false, type: "TYPE_STRING"},
    {name: "Publisher", idName: "publ", isHide: false, type: "TYPE_STRING"},
    {name: "Year", idName: "date", isHide: false, type: "TYPE_YEAR"},
    {name: "Language", idName: "lang", isHide: false, type: "TYPE_STRING"},
    {name: "Format", idName: "format", isHide: false, type: "TYPE_STRING"},
    {name: "Pages", idName: "pages", isHide: false, type: "TYPE_NUMBER"},
    {name: "Edition", idName: "edition", isHide: false, type: "TYPE_STRING"},
    {name: "Subject", idName: "subj", isHide: false, type: "TYPE_STRING"},
    {name: "Plot", idName: "plot", isHide: false, type: "TYPE_STRING"},
    {name: "Links", idName: "links", isHide: false, type: "TYPE_STRING"},
    {name: "Image", idName: "images", isHide: false, type: "TYPE_IMAGE"}
]);
