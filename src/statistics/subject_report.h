#pragma once
// The subject report of one subject of one class entry: the students' scores beside the subject's
// statistics block, the score sections with the chart and each section's members, the
// stem-and-leaf table, and the printable copies of the three.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <optional>
#include <vector>

namespace fw {

// The statistics block's rows: 27, a rank and a contribution row for a class (entry > 0), a
// teacher row when the subject has a teacher and the entry is a class or the exam's only class.
struct TSubjectBlock {
    int Rows = 27;
    bool Teacher = false;
    bool Rank = false;
    bool Contribution = false;
    int Optional() const { return (Teacher ? 1 : 0) + (Rank ? 1 : 0); }
};
TSubjectBlock SubjectBlockLayout(const TExam &exam, int entry, int subject);

// (classMean - gradeMean) / gradeMean; none when the grade's mean is zero.
std::optional<double> Contribution(double classMean, double gradeMean);
// Each section's count over the present count (0 when nobody sat).
std::vector<double> SectionShares(const TSubject &subject);
// Whether the entry's lists leave out the class (a class, or the exam's only class).
bool EntryIsOneClass(const TExam &exam, int entry);

// The students and the block.
void BuildSubjectScores(TSheet &sheet, const TExam &exam, int entry, int subject);
// The sections: the chart picture, counts, shares, cumulative shares and members.
void BuildSubjectSections(TSheet &sheet, const TExam &exam, int entry, int subject, const TPicture &chart);
// The stem-and-leaf table.
void BuildSubjectStemLeaf(TSheet &sheet, const TExam &exam, int entry, int subject);

// The printable copies of the three sheets.
TSheet SubjectScoresCopy(const TSheet &scores, const TExam &exam, int entry, int subject);
TSheet SubjectSectionsCopy(const TSheet &sections, const TExam &exam, int entry, int subject);
TSheet SubjectStemLeafCopy(const TSheet &stemLeaf, const TExam &exam, int entry, int subject);

} // namespace fw
