// The labels the parsers report, with the field of the standard book
// collection each one goes into by default.
PTools.setFieldsSetTmp([
    {name: "Title", idName: "title", isHide: false, type: "TYPE_STRING"},
    {name: "Authors", idName: "authors", isHide: false, type: "TYPE_STRING_LIST"},
    {name: "ISBN / ID", idName: "id", isHide: false, type: "TYPE_STRING"},
    {name: "Publisher", idName: "publ", isHide: false, type: "TYPE_CATEGORY"},
    {name: "Year", idName: "date", isHide: false, type: "TYPE_YEAR"},
    {name: "Language", idName: "lang", isHide: false, type: "TYPE_CATEGORY"},
    {name: "Format", idName: "format", isHide: false, type: "TYPE_CATEGORY"},
    {name: "Pages", idName: "pages", isHide: false, type: "TYPE_NUMBER"},
    {name: "Edition", idName: "edition", isHide: false, type: "TYPE_STRING"},
    {name: "Subject", idName: "subj", isHide: false, type: "TYPE_CATEGORY"},
    {name: "Plot", idName: "plot", isHide: false, type: "TYPE_STRING"},
    {name: "Links", idName: "links", isHide: true, type: "TYPE_STRING"},
    {name: "Images", idName: "images", isHide: false, type: "TYPE_IMAGE"}
]);
