// The detail values have arrived: the year alone, and ISBNs without blanks.
var values = PTools.detailData;
if (values["Year"]) {
    var year = /\d{4}/.exec(values["Year"]);
    values["Year"] = year ? year[0] : "";
}
if (values["ISBN / ID"])
    values["ISBN / ID"] = values["ISBN / ID"].split(/\s+/)[0];
PTools.detailData = values;
