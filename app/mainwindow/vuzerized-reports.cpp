// Reports from the item list: the report hub and its outputs (the PDF table,
// the HTML site, item pages, the report manager and the wizard route).

#include "mainwindow/vuzerized.h"
