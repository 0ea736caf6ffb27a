#pragma once
// The summaries of the class comparison window: every subject's figures per class ("班级综合"),
// the students of each class in the grade's first rank sections ("年级入围") and each teacher's
// pooled figures ("教师综合").

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QStringList>

#include <vector>

namespace fw {

// Every subject of every compared class has a teacher (blanks trimmed); false without an exam.
bool TeachersComplete(const TExam *exam);

// "班级综合": built on a sheet with the comparison sheet's settings and no cells.
TSheet ClassSummarySheet(const TSheet &settings, const TExam &exam);

// The students of each compared entry in rank sections 0 .. k and the section's last rank N.
struct TTopNCounts {
    int N = 0;
    std::vector<int> Entries;   // ComparedEntries
    std::vector<int> Counts;    // per entry, sections 0 .. k summed
};
TTopNCounts TopNCounts(const TExam &exam, int k);
// "前N名年级入围人数表" of rank section k.
TSheet TopNSheet(const TSheet &settings, const TExam &exam, int k);

// One teacher of a subject with the summed figures of the classes the teacher teaches.
struct TTeacher {
    QString Name;
    int Count = 0;
    int LowCount = 0;
    int PassCount = 0;
    int ExcellentCount = 0;
    double Sum = 0;
    QStringList Classes;
    // Pooled over the classes; all 0 when Count is 0.
    double Mean = 0;
    double LowRate = 0;
    double PassRate = 0;
    double ExcellentRate = 0;
    double Composite = 0;
};
// The distinct teachers of a subject over the compared entries, in order of first appearance.
std::vector<TTeacher> TeacherResults(const TExam &exam, int subject);
// "教师综合".
TSheet TeacherSummarySheet(const TSheet &settings, const TExam &exam);

} // namespace fw
