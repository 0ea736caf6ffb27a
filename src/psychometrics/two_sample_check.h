#pragma once
// The two-sample score check: the data check of the sheet, the two samples of its first two columns
// and the t test between them.

#include "sheet/sheet.h"

#include <QString>

#include <vector>

namespace fw {

// Every cell of every column: a non-blank cell must be a number SampleColumn reads. Bad cells turn red (the red of an
// earlier check is removed first) and are all listed; message is the trimmed text to show.
bool ValidateSampleData(TSheet &sheet, QString &message);

// The values of the non-blank cells of a column, top down.
std::vector<double> SampleColumn(const TSheet &sheet, int col);

struct TTwoSampleOutcome {
    bool Done = false;
    QString Message;   // why the test was not run
    QString TValue;    // "0.####"
    QString DF;        // "0.###"
    QString P;         // "0.###"
};

// Runs the test of columns 0 and 1 at the F test's level alpha.
TTwoSampleOutcome RunTwoSampleCheck(const TSheet &sheet, double alpha);

} // namespace fw
