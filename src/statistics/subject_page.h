#pragma once
// The sheets of the single-subject page: every present score of one subject in one entry with a
// block of the subject's figures beside it, and the subject's stem-and-leaf table. They are the
// subject report's sheets in the page's look; the figures' texts (TSubjectFigures,
// SubjectFigures) come from the same block.

#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/subject_report.h"

namespace fw {

// "单科报表": info columns, score, standard score, percentile rank, rank, a narrow shaded column
// and the block's labels and values; no row numbers, the names shaded as well, the values 70
// wide. Only the sheet's set-up when entry or subject is out of range.
void BuildSubjectSheet(const TExam &exam, int entry, int subject, TSheet &sheet);

// "茎叶图": 频数, 茎, 叶 per stem, the counts framed in the header fill; the leaf column is
// leafWidth wide.
void BuildStemLeafSheet(const TExam &exam, int entry, int subject, int leafWidth, TSheet &sheet);

} // namespace fw
