#pragma once
// The statistics table pages of the current exam: the data-source sheet and the score tables.
// TWebService::GetTablePage lives here.

#include <QString>

namespace fw {

class TExam;

// Appends the lines of the score table of a class entry (0 = the whole grade): the students from
// the highest total down, the name cell shaded by the standard-score sum, then the row of means.
void ScoreTable(QString &text, const TExam &exam, int entry);

// Appends the lines of the data-source table: exam name and date, column titles, student rows.
void DataSourceTable(QString &text, const TExam &exam);

} // namespace fw
