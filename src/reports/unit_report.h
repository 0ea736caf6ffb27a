#pragma once
// The reports written into the unit-test templates through TWordExport.

#include "foundation/prompt.h"
#include "reports/word_export.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace fw {

// What the students' reflection report is made of.
struct TReflectionInput {
    QString TemplatePath;          // ".../Data/Template/StudentTestReport.docx"
    QStringList KnowledgePoints;   // the picker's knowledge-point list, in its order
    QString ExamName;              // empty when no exam with a class entry is loaded
    // The shown texts of the item numbers; no value when there are no item results.
    std::optional<QStringList> ItemNumbers;
};

// The number of progress steps WriteReflectionReport takes for input.
int ReflectionReportSteps(const TReflectionInput &input);

// Fills the reflection report and writes it (ShowResult). Table 1: one row per knowledge point
// from row 2; table 2: three rows per item from row 3, the number cell over the three, the second
// and third row's prompt cells over the eleven open columns. A failure closes the document
// (nothing written) and returns false with the message in error.
bool WriteReflectionReport(TWordExport &word, const TReflectionInput &input, IProgress &progress, QString *error);

} // namespace fw
