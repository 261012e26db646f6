#pragma once
// Opens a page of the product's web site in the user's browser, through the
// desktop's URL opener: "http://" + the site host + "/redirect/" + topic +
// "/1/". Topics: "help", "support", "download". Failures are silent.
//
// Main thread only.

#include <string_view>

void OpenSitePage(std::string_view topic);
