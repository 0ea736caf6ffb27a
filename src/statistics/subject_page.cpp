/*
 * Passes the subject report's builders this page's look: scores without row numbers, with shaded
 * names, red after any optional row, the default label width and 70-wide values; the stem-and-leaf
 * counts framed.
 */
#include "statistics/subject_page.h"

namespace fw {

void BuildSubjectSheet(const TExam &exam, int entry, int subject, TSheet &sheet)
{
    TSubjectScoresLook look;
    look.RowNumbers = false;
    look.ShadeNames = true;
    look.RedAfterOptional = true;
    look.LabelWidth = 0;
    look.ValueWidth = 70;
    BuildSubjectScores(sheet, exam, entry, subject, look);
}

void BuildStemLeafSheet(const TExam &exam, int entry, int subject, int leafWidth, TSheet &sheet)
{
    TStemLeafLook look;
    look.FramedCounts = true;
    look.LeafWidth = leafWidth;
    BuildSubjectStemLeaf(sheet, exam, entry, subject, look);
}

} // namespace fw
