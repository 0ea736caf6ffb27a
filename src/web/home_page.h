#pragma once
// The home page: the current exam's table links (or a notice that there is none) over the tables
// of the statistics settings. TWebService::HomePage and TWebService::ExamTableLinks live here.

#include "statistics/score_scheme.h"

#include <QStringList>

namespace fw {

// The lines of the settings tables: ratios and rank-section size, the lines of every scheme and
// its coloured sections.
void AppendSettingsTables(QStringList &lines, const TStatsSettings &settings);

} // namespace fw
