/*
 * Checks a score sheet before an exam is computed and reports problems by cell. CheckScoreSheet
 * checks the size and the exam name in A1, then clears red fonts left by an earlier check.
 * CheckTitles then maps the header row to columns and subjects, and CheckRows checks each data
 * row. CheckReservedChar runs only when the rows are clean. Problems come back as one message,
 * with bad score cells and reserved-text cells coloured red. The atomic column settings and the
 * pending exam values are shared state held here.
 */
#include "statistics/score_sheet_check.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "foundation/text_routines.h"

#include <limits>
#include <utility>

namespace fw {

// The column indices start at -1; the mode and flag values start at 0.
std::atomic<int> NumberColumn{-1};
std::atomic<int> ClassColumn{-1};
std::atomic<int> NameColumn{-1};
std::atomic<int> SexColumn{-1};
std::atomic<int> FirstSubjectColumn{-1};
std::atomic<int> LastSubjectColumn{-1};
std::atomic<int> ComputeMode{0};
std::atomic<int> ClassSelectionChanged{0};
std::atomic<int> SexFilter{0};
int PendingExamId = 0;
QDateTime PendingExamDate;

namespace {

const QString kMale = QStringLiteral("男");
const QString kFemale = QStringLiteral("女");

// "E3" for column 4, row index 2.
QString CellLabel(int col, int row)
{
    // One is added to the row index, so index 2 becomes "3".
    return ColumnName(col) + FormatFloat(QStringLiteral("0"), row + 1);
}

enum class TTitleKind { Number, Class, Name, Sex, Subject, Other };

TTitleKind KindOfTitle(const QString &title)
{
    if (title == QStringLiteral("学号") || title == QStringLiteral("考号"))
        return TTitleKind::Number;
    if (title == QStringLiteral("班别") || title == QStringLiteral("班级"))
        return TTitleKind::Class;
    if (title == QStringLiteral("姓名"))
        return TTitleKind::Name;
    if (title == QStringLiteral("性别"))
        return TTitleKind::Sex;
    // The '~' must follow at least one character: "语文~150" is a subject title, "~150" is not.
    if (title.indexOf(QLatin1Char('~')) >= 1)
        return TTitleKind::Subject;
    return TTitleKind::Other;
}

// "语文~150" or "语文~150~2": the subject with its scheme, false when no scheme matches.
bool ParseSubjectTitle(const QString &title, const TStatsSettings &settings, TExamSubject &subject)
{
    const QStringList parts = title.split(QLatin1Char('~'));
    // The name is the part before the first '~'.
    subject.Name = parts[0].trimmed();
    double full = 0;
    if (!ParseScoreText(parts.value(1).trimmed(), full))
        return false;
    // The n-th scheme of that full mark; 1 when the third part is not a whole number.
    int nth = 1;
    const QString third = parts.value(2).trimmed();
    bool whole = false;
    // A third part that toInt rejects but that is all digits is too large for int. INT_MAX then
    // makes FindScheme find no scheme.
    const int n = third.toInt(&whole);
    if (whole)
        nth = n;
    else if (IsDigitString(third))
        nth = std::numeric_limits<int>::max();
    subject.FullScore = full;
    subject.SchemeIndex = settings.FindScheme(full, nth);
    // A full mark with no scheme, or an nth beyond the schemes of that mark, fails the title.
    return subject.SchemeIndex >= 0;
}

QString SubjectTitleMessage(const TStatsSettings &settings)
{
    QStringList marks;
    // Lists every scheme's full mark, e.g. "(100,120,150)" with the defaults.
    for (const TScoreSection &s : settings.ScoreSchemes)
        marks << FormatGeneral(s.FullScore);
    return QStringLiteral("学科栏标题格式应为：科目~分制 (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

void ResetRedFonts(TSheet &sheet)
{
    std::vector<std::pair<int, int>> red;
    // Positions are gathered first and changed afterwards, so CellAt does not alter the cells
    // while they are being walked.
    sheet.ForEachStoredCell([&](int col, int row, const TCell &cell) {
        if (col >= 0 && row >= 0 && cell.Font.Color == clRed)
            red.emplace_back(col, row);
    });
    for (const auto &[col, row] : red)
        sheet.CellAt(col, row).Font.Color = clNone;
}

// Column titles, steps of the structure; false with the message set on the first problem.
bool CheckTitles(const TSheet &sheet, const TStatsSettings &settings, TSheetCheck &check)
{
    for (int c = 0; c < sheet.ColCount(); ++c) {
        const QString title = SheetCellText(sheet, c, HeaderRow).trimmed();
        const TTitleKind kind = KindOfTitle(title);
        // Subject columns must form one block at the end: any other column after the first subject
        // column fails.
        if (kind == TTitleKind::Subject) {
            TExamSubject subject;
            if (!ParseSubjectTitle(title, settings, subject)) {
                check.Message = SubjectTitleMessage(settings);
                return false;
            }
            if (check.FirstSubjectColumn < 0)
                check.FirstSubjectColumn = c;
            check.LastSubjectColumn = c;
            check.TotalFullScore += subject.FullScore;
            check.Subjects.push_back(subject);
            continue;
        }
        // Every column after the first subject column must be a subject column.
        if (check.FirstSubjectColumn >= 0) {
            check.Message = QStringLiteral("各学科列不接邻  或  学科列后含其他列或空列");
            return false;
        }
        // Only the first column of each kind is taken; a later duplicate title counts as an
        // ordinary column.
        auto take = [c](int &column) {
            if (column < 0)
                column = c;
        };
        switch (kind) {
        case TTitleKind::Number: take(check.NumberColumn); break;
        case TTitleKind::Class: take(check.ClassColumn); break;
        case TTitleKind::Name: take(check.NameColumn); break;
        case TTitleKind::Sex: take(check.SexColumn); break;
        default: break;
        }
    }
    // The sex column is optional; these four are required.
    const std::pair<int, const char *> required[] = {
        {check.NumberColumn, "表格没有学号列  或  学号列头不在第二行"},
        {check.ClassColumn, "表格没有班别列  或  班别列头不在第二行"},
        {check.NameColumn, "表格没有姓名列  或  姓名列头不在第二行"},
        {check.FirstSubjectColumn, "表格没有学科成绩列  或  学科列头不在第二行"},
    };
    for (const auto &[column, message] : required) {
        if (column < 0) {
            check.Message = QString::fromUtf8(message);
            return false;
        }
    }
    // Subject names are compared pairwise, and the first repeat found is reported.
    for (std::size_t i = 1; i < check.Subjects.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (check.Subjects[i].Name == check.Subjects[j].Name) {
                check.Message = QStringLiteral("表格有重复的【") + check.Subjects[i].Name + QStringLiteral("】科成绩列");
                return false;
            }
        }
    }
    return true;
}

// The data rows: one line per bad cell.
void CheckRows(TSheet &sheet, TSheetCheck &check, QString &lines)
{
    auto line = [&lines](int col, int row, const QString &text) {
        // Each problem becomes a line such as "E3:..." ended by a carriage return.
        lines += CellLabel(col, row) + text + QLatin1Char('\r');
    };
    for (int r = HeaderRow + 1; r < sheet.RowCount(); ++r) {
        if (SheetCellText(sheet, check.NumberColumn, r).trimmed().isEmpty())
            line(check.NumberColumn, r, QStringLiteral(":学号不能为空"));
        const QString cls = SheetCellText(sheet, check.ClassColumn, r).trimmed();
        if (cls.isEmpty())
            line(check.ClassColumn, r, QStringLiteral(":班别不能为空"));
        else if (!check.Classes.contains(cls))
            check.Classes << cls;
        if (SheetCellText(sheet, check.NameColumn, r).trimmed().isEmpty())
            line(check.NameColumn, r, QStringLiteral(":姓名不能为空"));
        if (check.SexColumn >= 0) {
            const QString sex = SheetCellText(sheet, check.SexColumn, r).trimmed();
            // With a sex column present, every data row must hold one of the two values.
            if (sex != kMale && sex != kFemale)
                line(check.SexColumn, r, QStringLiteral(":请输入性别男或女"));
        }
        for (int c = check.FirstSubjectColumn; c <= check.LastSubjectColumn; ++c) {
            const QString text = SheetCellText(sheet, c, r).trimmed();
            // An empty score cell is accepted as a missing score.
            if (text.isEmpty())
                continue;
            const double full = check.Subjects[std::size_t(c - check.FirstSubjectColumn)].FullScore;
            double score = 0;
            if (!ParseScoreText(text, score)) {
                sheet.CellAt(c, r).Font.Color = clRed;
                line(c, r, QStringLiteral(":分数出错"));
            } else if (LessValue(score, 0) || GreaterValue(score, full)) {
                sheet.CellAt(c, r).Font.Color = clRed;
                line(c, r, QStringLiteral(":分数不在分制区间 [0,") + FormatGeneral(full) + QLatin1Char(']'));
            }
        }
    }
}

// Colours every text cell holding ReservedChar red and adds a line for each.
void CheckReservedChar(TSheet &sheet, QString &lines)
{
    std::vector<std::pair<int, int>> marked;
    sheet.ForEachStoredCell([&](int col, int row, const TCell &cell) {
        if (col >= 0 && row >= 0 && cell.Kind == TCellKind::Text && cell.Text.contains(ReservedChar))
            marked.emplace_back(col, row);
    });
    for (const auto &[col, row] : marked) {
        sheet.CellAt(col, row).Font.Color = clRed;
        lines += CellLabel(col, row) + QLatin1Char(':') + kReservedNameMessage + QLatin1Char('\r');
    }
}

} // namespace

QString SheetCellText(const TSheet &sheet, int col, int row)
{
    const TCell &cell = sheet.Cell(col, row);
    switch (cell.Kind) {
    // Numbers are turned into text, so titles and names typed as numbers are read like text.
    case TCellKind::Number: return FormatGeneral(cell.Number);
    case TCellKind::Text: return cell.Text;
    case TCellKind::Empty: break;
    }
    return QString();
}

bool ParseScoreText(const QString &trimmed, double &value)
{
    return ParseFloat(trimmed, value);
}

QString CutSheetMessage(const QString &message)
{
    // Messages over 512 characters are cut to 500 plus "......", so a 600-character message
    // becomes 506.
    if (message.size() > 512)
        return message.left(500) + QStringLiteral("......");
    return message;
}

TSheetCheck CheckScoreSheet(TSheet &sheet, const TStatsSettings &settings)
{
    TSheetCheck check;
    // The sheet needs at least three rows and two columns.
    if (sheet.RowCount() <= 2 || sheet.ColCount() <= 1) {
        check.Message = kSheetFormatMessage;
        return check;
    }
    // A1 holds the exam name and must not be empty.
    if (SheetCellText(sheet, 0, 0).trimmed().isEmpty()) {
        check.Message = kEmptyExamNameMessage;
        return check;
    }
    ResetRedFonts(sheet);
    if (!CheckTitles(sheet, settings, check))
        return check;
    QString lines;
    CheckRows(sheet, check, lines);
    // The reserved-character check runs only when the rows show no problems, so its lines never
    // mix with row errors.
    if (lines.trimmed().isEmpty())
        CheckReservedChar(sheet, lines);
    if (!lines.trimmed().isEmpty()) {
        check.Message = CutSheetMessage(lines);
        return check;
    }
    // Ok is set only after every stage has passed; otherwise Message holds the reason.
    check.Ok = true;
    return check;
}

} // namespace fw
