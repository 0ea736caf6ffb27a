#pragma once
// The score sheet of one exam and its check. Row 1 holds the exam name in A1, row 2 the column
// titles (number, class, name, optional sex, other info, then the subject columns "name~full mark"
// or "name~full mark~n" side by side and last); one student a row from row 3 on.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace fw {

// Row index of the column titles.
inline constexpr int HeaderRow = 1;
// No cell of a score sheet may hold it: saved tests join their cells with it.
inline constexpr QChar ReservedChar = u'`';

// Columns found by the last sheet check (-1 before any, and for a missing sex column).
extern std::atomic<int> NumberColumn;
extern std::atomic<int> ClassColumn;
extern std::atomic<int> NameColumn;
extern std::atomic<int> SexColumn;
extern std::atomic<int> FirstSubjectColumn;
extern std::atomic<int> LastSubjectColumn;
// 0: compute every class; 1: let the user select classes first.
extern std::atomic<int> ComputeMode;
// 1 when the last computation left out or reordered classes.
extern std::atomic<int> ClassSelectionChanged;
// 0: all students, 1: only "男", 2: only "女".
extern std::atomic<int> SexFilter;
// Test number and date handed to the next computed exam (set when a saved test is loaded; an
// edit of the data sheet sets 0 and now). GUI thread only.
extern int PendingExamId;
extern QDateTime PendingExamDate;

inline const QString kSheetFormatMessage = QStringLiteral("数据不符合成绩表格格式");
inline const QString kEmptyExamNameMessage = QStringLiteral("测验名称不能为空");
inline const QString kReservedNameMessage = QStringLiteral("【`】为成绩表格保留字符，请用其他字符代替");
inline const QString kNoClassTickedMessage = QStringLiteral("请选择班级");
inline const QString kNobodySelectedMessage = QStringLiteral("没有符合条件的学生");

// What the check found in a sheet that passed it (and, as far as it got, in one that did not).
struct TSheetCheck {
    bool Ok = false;
    QString Message;   // the warning to show, already cut to length; empty when Ok
    int NumberColumn = -1;
    int ClassColumn = -1;
    int NameColumn = -1;
    int SexColumn = -1;
    int FirstSubjectColumn = -1;
    int LastSubjectColumn = -1;
    std::vector<TExamSubject> Subjects;
    double TotalFullScore = 0;
    QStringList Classes;   // distinct trimmed class names in the order of their first row
};

// The text of a cell as the check reads it: numbers in the general form, texts as they are.
QString SheetCellText(const TSheet &sheet, int col, int row);

// A score cell's trimmed text read as a number with at least one digit.
bool ParseScoreText(const QString &trimmed, double &value);

// A collected message longer than 512 characters: its first 500 and "......".
QString CutSheetMessage(const QString &message);

// Checks the sheet against the schemes. Stops at the first structural problem; otherwise lists
// every bad data cell, one line each. Red fonts of an earlier check are reset first; bad score
// cells and cells holding ReservedChar turn red.
TSheetCheck CheckScoreSheet(TSheet &sheet, const TStatsSettings &settings);

} // namespace fw
