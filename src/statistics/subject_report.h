#pragma once
// The subject report of one subject of one class entry: the students' scores beside the subject's
// statistics block, the score sections with the chart and each section's members, the
// stem-and-leaf table, and the printable copies of the three.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QString>

#include <optional>
#include <vector>

namespace fw {

// The statistics block's rows: 27, a rank and a contribution row for a class of an exam of several
// classes, a teacher row when the subject has a teacher and the entry is such a class or the
// exam's only class.
struct TSubjectBlock {
    int Rows = 27;
    bool Teacher = false;
    bool Rank = false;
    bool Contribution = false;
    int Optional() const { return (Teacher ? 1 : 0) + (Rank ? 1 : 0); }
};
TSubjectBlock SubjectBlockLayout(const TExam &exam, int entry, int subject);

// One row of the block: its label and its value, a number under its mask or a text.
struct TSubjectBlockRow {
    QString Label;
    TCellKind Kind = TCellKind::Empty;
    double Number = 0;
    QString Mask;
    QString Text;
    // The text a sheet shows for the value.
    QString Shown() const { return CellDisplayText(Kind, Number, Text, Mask); }
};
// The block's rows from row 0 down, the optional ones only where they show.
std::vector<TSubjectBlockRow> SubjectBlockFigures(const TExam &exam, int entry, int subject);

// The texts of the figures, the same as the block shows, for the reports that quote them.
struct TSubjectFigures {
    QString Count, Sum, Mean, Max, Min;
    QString LowCount, LowRate, PassCount, PassRate, ExcellentCount, ExcellentRate;
    QString Median, Mode, Range;
    QString AvgDev, StdDev, Variance, VariationCoefficient, QuartileDeviation, Skew, Kurtosis, Difficulty;
    QString Rank;           // "" in the grade entry
    QString Contribution;   // "" in the grade entry, or when the grade's mean is 0
};
// Nothing when entry or subject is out of range.
TSubjectFigures SubjectFigures(const TExam &exam, int entry, int subject);

// (classMean - gradeMean) / gradeMean; none when the grade's mean is zero.
std::optional<double> Contribution(double classMean, double gradeMean);
// Each section's count over the present count (0 when nobody sat).
std::vector<double> SectionShares(const TSubject &subject);
// Whether the entry's lists leave out the class (a class, or the exam's only class).
bool EntryIsOneClass(const TExam &exam, int entry);

// How the students-and-block sheet looks. The defaults are the subject report's window; a page
// that shows the sheet beside other views numbers no rows and shades the names as well.
struct TSubjectScoresLook {
    bool RowNumbers = true;      // a 28-wide title column numbering the rows
    bool ShadeNames = false;     // the name cell shaded like column F + 4
    bool RedAfterOptional = false;   // row 2's value red whenever an optional row stands there,
                                     // not only the teacher's
    int LabelWidth = 70;         // column F + 5; 0 keeps the default width
    int ValueWidth = 90;         // column F + 6
};
// How the stem-and-leaf sheet looks.
struct TStemLeafLook {
    bool FramedCounts = false;   // the 频数 cells in the header fill with silver borders
    std::optional<int> LeafWidth;   // column 2; none keeps the default width
};

// The students and the block. Only the sheet's set-up when entry or subject is out of range.
void BuildSubjectScores(TSheet &sheet, const TExam &exam, int entry, int subject,
                        const TSubjectScoresLook &look = {});
// The sections: the chart picture, counts, shares, cumulative shares and members.
void BuildSubjectSections(TSheet &sheet, const TExam &exam, int entry, int subject, const TPicture &chart);
// The stem-and-leaf table. Only the sheet's set-up when entry or subject is out of range.
void BuildSubjectStemLeaf(TSheet &sheet, const TExam &exam, int entry, int subject, const TStemLeafLook &look = {});

// The printable copies of the three sheets.
TSheet SubjectScoresCopy(const TSheet &scores, const TExam &exam, int entry, int subject);
TSheet SubjectSectionsCopy(const TSheet &sections, const TExam &exam, int entry, int subject);
TSheet SubjectStemLeafCopy(const TSheet &stemLeaf, const TExam &exam, int entry, int subject);

} // namespace fw
