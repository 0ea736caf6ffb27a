#pragma once
// What the general statistics view shows under a score table for one subject of one class entry:
// the twelve-row summary, one bar per score section, and the members of a section.

#include "statistics/exam.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fw {

// The summary's labels, each preceded by one blank.
extern const QStringList ScoreStatsLabels;

// The summary's values for a subject of an entry, each preceded by one blank.
QStringList SubjectSummary(const TGeneralStats &stats, int subject);

struct TSectionBar {
    QString Label;
    int Count = 0;
    TColor Color = clNone;
};
// One bar per section of the subject's scheme, in the scheme's colours.
std::vector<TSectionBar> SectionBars(const TStatsSettings &settings, const TSubject &subject);

// The label of a slice of the pie: the bar's share of all bars, "##0.##%"; "0%" when all are 0.
QString PieSliceLabel(const std::vector<TSectionBar> &bars, std::size_t bar);

// The members of a section as "name(score)", from the lowest score up; with the class before the
// name in the grade entry of an exam of several classes (withClass: -1 so, 0 never, 1 always).
QStringList SectionMemberList(const TExam &exam, int entry, int subject, int section, int withClass = -1);
// The same joined by ",".
QString SectionMembers(const TExam &exam, int entry, int subject, int section);

} // namespace fw
