#pragma once
// The reports written into the unit-test templates through TWordExport.

#include "foundation/prompt.h"
#include "reports/word_export.h"

#include "foundation/matrix.h"
#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/item_sheet.h"

#include <QByteArray>
#include <QDate>
#include <QSize>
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

// A picture for the report: PNG bytes and the size they show at, in pixels.
struct TReportPicture {
    QByteArray Png;
    QSize Size;
    bool IsEmpty() const { return Png.isEmpty(); }
};

// The item table "#题组分析#": a heading row, then per row of the item result sheet its shown texts
// of columns 0-5 under 题号, 分值, 平均分, 标准差, 难度, 区分度 (题型 empty); with remarks an empty 简评
// column last (8 columns), else 7. Without a sheet: the heading and one empty row.
MatrxS2 ItemTable(const TSheet *resultSheet, bool remarks);

// What the unit test analysis report is made of.
struct TUnitReportInput {
    QString TemplatePath;          // ".../Data/Template/UnitTestReport.docx"
    QStringList KnowledgePoints;   // the picker's three lists, in their order
    QStringList Skills;
    QStringList Methods;
    // The exam the statistics page shows, with its chosen entry and subject; no exam part when
    // Exam is null or Entry/Subject is -1.
    const TExam *Exam = nullptr;
    int Entry = -1;
    int Subject = -1;
    TReportPicture SectionPicture;   // the page's chart as it shows (bars or pie)
    // The last item analysis; none when null.
    const TItemAnalysisResult *Items = nullptr;
    TReportPicture DifficultyCurve;       // 555 x 206
    TReportPicture DiscriminationCurve;   // 555 x 206
    QDate Today;
};

// The number of progress steps WriteUnitReport takes for input.
int UnitReportSteps(const TUnitReportInput &input);

// Fills the unit report and writes it (ShowResult). "#撰写人#" is the subject's teacher, else
// word.UserName. A failure closes the document (nothing written) and returns false with the
// message in error.
bool WriteUnitReport(TWordExport &word, const TUnitReportInput &input, IProgress &progress, QString *error);

} // namespace fw
