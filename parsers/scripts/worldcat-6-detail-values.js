// The detail values have arrived: the year alone, ISBNs without blanks, and
// the record's page as its link.
var values = PTools.detailData;
if (values["Year"]) {
    var year = /\d{4}/.exec(values["Year"]);
    values["Year"] = year ? year[0] : "";
}
if (values["ISBN / ID"])
    values["ISBN / ID"] = values["ISBN / ID"].split(/\s+/)[0];
if (values["Title"] !== undefined)
    values["Links"] = PTools.requestDetail;
PTools.detailData = values;
