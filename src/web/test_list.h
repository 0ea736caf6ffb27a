#pragma once
// The list of saved tests with its search box and pager, loaded into the test-list page by the
// browser script. TWebService::TestListFragment and TWebService::Pager live here.

#include <QString>

namespace fw {

// A keyword as a LIKE pattern that matches names containing it ('%', '_' and '\' taken literally,
// with ESCAPE '\').
QString ContainsPattern(const QString &keyword);

} // namespace fw
