/*
 * Builds the sheets of a result export and writes them out. The plan functions assemble named
 * sheets from a TResultExportSource: the teacher table (workbook only), one score table per
 * non-null result, and the data source. Each sheet is made by ExportSheet, filled, given the
 * common look by FinishExportSheet, then given its header fills. For CSV output, PrepareCsvFolder
 * readies the folder and WriteResultCsvFiles names each file through CsvFileName as it writes it.
 * FreeWorkbookName picks a workbook path not held by a lock file.
 */
#include "statistics/result_export.h"
#include "foundation/private_files.h"

#include "foundation/files.h"
#include "foundation/number_format.h"
#include "sheet/csv_file.h"
#include "sheet/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fw {

namespace {

const QString kCsvSuffix = QStringLiteral(".csv");
// The limit counts bytes of the encoded name, not characters.
constexpr int kMaxFileNameBytes = 255;

// The value of a cell without its looks: kind, number with its mask, text.
void CopyValue(const TCell &from, TCell &to)
{
    // Font, alignment, borders and fills stay as the target has them, so only FinishExportSheet
    // decides the look.
    to.Kind = from.Kind;
    to.Number = from.Number;
    to.Text = from.Text;
    to.Format = from.Format;
}

// The common look: A1 merged across row 1, every cell "宋体" 9 centred, black borders from row 2.
void FinishExportSheet(TSheet &sheet)
{
    const int cols = sheet.ColCount(), rows = sheet.RowCount();
    // An empty sheet is left as it is, since the merge below needs at least one column.
    if (cols == 0 || rows == 0)
        return;
    // Fonts are reset to TFont's defaults and centred over the whole data range, so no looks
    // copied from the source survive.
    sheet.ForRange(sheet.DataRange(), [](TCell &cell) {
        cell.Font = TFont();
        cell.HAlign = THAlign::Center;
    });
    if (rows > 1)
        sheet.SetBorders({0, 1, cols - 1, rows - 1}, TBorderSet::All, {TLineStyle::Thin, clBlack});
    // Row 0 holds the heading in A1, merged across all columns.
    sheet.Merge({0, 0, cols - 1, 0});
}

// A new sheet of the given size without title rows or columns.
TSheet ExportSheet(const QString &name, int cols, int rows)
{
    TSheet sheet;
    sheet.SetName(name);
    sheet.SetTitleRows(0);
    sheet.SetTitleCols(0);
    sheet.SetColCount(cols);
    sheet.SetRowCount(rows);
    return sheet;
}

QString HeadingOf(const TSheet &dataSheet)
{
    return dataSheet.Cell(0, 0).DisplayText();
}

} // namespace

QString ExportCaption(int remaining, const QString &name)
{
    return QString::number(remaining) + QStringLiteral("→") + name;
}

TSheet TeacherExportSheet(const TExam &exam)
{
    const int subjects = int(exam.Subjects.size());
    // One class: its single entry; several: the classes after the whole grade.
    std::vector<const TExamClass *> classes;
    // A one-class exam exports its only entry (index 0). Otherwise entry 0 is skipped and entries
    // 1 onward become rows.
    if (exam.ClassCount <= 1) {
        if (!exam.Classes.empty())
            classes.push_back(&exam.Classes.front());
    } else {
        for (std::size_t e = 1; e < exam.Classes.size(); ++e)
            classes.push_back(&exam.Classes[e]);
    }
    // Column 0 holds the class name, columns 1 .. subjects the subject teachers and the last
    // column the head teacher. With 3 subjects there are 5 columns, and the head teacher is in
    // column 4.
    const int cols = subjects + 2;
    TSheet sheet = ExportSheet(QStringLiteral("任课教师表"), cols, int(classes.size()) + 2);
    sheet.SetText(0, 0, QStringLiteral("任课教师表") + QString(8, u' ') + exam.Date.date().toString(QStringLiteral("yyyy.M.d")));
    for (int s = 0; s < subjects; ++s)
        sheet.SetText(s + 1, 1, exam.Subjects[std::size_t(s)].Name);
    sheet.SetText(subjects + 1, 1, QStringLiteral("班主任"));
    for (int r = 0; r < int(classes.size()); ++r) {
        const TExamClass &entry = *classes[std::size_t(r)];
        sheet.SetText(0, r + 2, entry.Name);
        for (int s = 0; s < subjects; ++s) {
            // A class with fewer subject records than the exam leaves the remaining teacher cells
            // empty.
            const QString teacher = s < int(entry.Stats.Subjects.size()) ? entry.Stats.Subjects[std::size_t(s)].Teacher
                                                                          : QString();
            if (!teacher.isEmpty())
                sheet.SetText(s + 1, r + 2, teacher);
        }
        if (!entry.HeadTeacher.isEmpty())
            sheet.SetText(subjects + 1, r + 2, entry.HeadTeacher);
    }
    FinishExportSheet(sheet);
    // The header row and the class-name column get the grey fill. The column fill is skipped when
    // there are no class rows.
    sheet.SetFill({0, 1, cols - 1, 1}, kExportHeaderFill);
    if (sheet.RowCount() > 2)
        sheet.SetFill({0, 2, 0, sheet.RowCount() - 1}, kExportHeaderFill);
    return sheet;
}

TSheet ScoreExportSheet(const TSheet &dataSheet, const TSheet &result)
{
    const int cols = result.ColCount();
    // Two extra rows hold the heading and the column titles, so result row r lands on row r + 2.
    TSheet sheet = ExportSheet(result.Name(), cols, result.RowCount() + 2);
    sheet.SetText(0, 0, HeadingOf(dataSheet));
    for (int c = 0; c < cols; ++c)
        sheet.SetText(c, 1, result.ColTitle(c));
    result.ForEachStoredCell([&sheet](int c, int r, const TCell &cell) {
        // Stored cells at negative indices and cells without a value are not copied.
        if (c >= 0 && r >= 0 && cell.HasValue())
            CopyValue(cell, sheet.CellAt(c, r + 2));
    });
    FinishExportSheet(sheet);
    if (cols > 0)
        sheet.SetFill({0, 1, cols - 1, 1}, kExportHeaderFill);
    return sheet;
}

TSheet DataSourceExportSheet(const TSheet &dataSheet, bool numberCells)
{
    const int cols = dataSheet.ColCount();
    // At least one row, so the heading always has a place.
    TSheet sheet = ExportSheet(QStringLiteral("数据源"), cols, std::max(dataSheet.RowCount(), 1));
    sheet.SetText(0, 0, HeadingOf(dataSheet));
    dataSheet.ForEachStoredCell([&sheet, numberCells](int c, int r, const TCell &cell) {
        // Row 0 of the data sheet is skipped because the heading replaces it; later rows keep
        // their indices.
        if (c < 0 || r < 1 || !cell.HasValue())
            return;
        TCell &to = sheet.CellAt(c, r);
        CopyValue(cell, to);
        double value = 0;
        // Only with numberCells does a text that ParseNumberText accepts become a number cell.
        if (numberCells && cell.Kind == TCellKind::Text && ParseNumberText(cell.Text, value))
            to.SetNumber(value);
    });
    FinishExportSheet(sheet);
    return sheet;
}

namespace {

// The score tables of the computed entries, in tab order, then "数据源".
std::vector<TExportSheet> ScoreAndSourcePlan(const TResultExportSource &source, bool numberCells)
{
    std::vector<TExportSheet> plan;
    for (std::size_t e = 0; e < source.Results.size(); ++e) {
        // Entries without a result sheet are skipped, but captions are still taken by entry index.
        // A missing caption gives an empty prefix.
        if (!source.Results[e])
            continue;
        const QString name = source.Captions.value(qsizetype(e)) + QStringLiteral("成绩统计表");
        plan.push_back({name, ScoreExportSheet(*source.DataSheet, *source.Results[e])});
    }
    plan.push_back({QStringLiteral("数据源"), DataSourceExportSheet(*source.DataSheet, numberCells)});
    return plan;
}

} // namespace

std::vector<TExportSheet> ResultCsvPlan(const TResultExportSource &source)
{
    // The CSV plan needs only the data sheet and keeps texts as typed.
    if (!source.DataSheet)
        return {};
    return ScoreAndSourcePlan(source, false);
}

std::vector<TExportSheet> ResultWorkbookPlan(const TResultExportSource &source)
{
    std::vector<TExportSheet> plan;
    // The workbook also needs the exam, for the teacher table that comes first.
    if (!source.Exam || !source.DataSheet)
        return plan;
    plan.push_back({QStringLiteral("任课教师表"), TeacherExportSheet(*source.Exam)});
    for (TExportSheet &s : ScoreAndSourcePlan(source, true))
        plan.push_back(std::move(s));
    return plan;
}

QString CsvFileName(const QString &name, QStringList &used)
{
    QString stem = name;
    // Path separators and control characters become "_", so a name stays inside the folder and
    // holds no unprintable characters.
    for (QChar &ch : stem)
        if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u'_';
    if (stem.isEmpty())
        stem = QStringLiteral("_");
    // Cut whole characters until the name with its suffix fits the file system's limit.
    auto fit = [](QString s, const QString &suffix) {
        // Chops one UTF-16 unit at a time. A high surrogate left at the end is chopped too, so a
        // surrogate pair is never split.
        while (!s.isEmpty() && QFile::encodeName(s + suffix).size() > kMaxFileNameBytes) {
            s.chop(1);
            if (!s.isEmpty() && s.back().isHighSurrogate())
                s.chop(1);
        }
        return s + suffix;
    };
    QString result = fit(stem, kCsvSuffix);
    // The match ignores case. With "Score.csv" used, the next name becomes "Score (2).csv", then
    // "Score (3).csv". The counter is added before cutting, so it survives a long name.
    for (int n = 2; used.contains(result, Qt::CaseInsensitive); ++n)
        result = fit(stem, QStringLiteral(" (%1)").arg(n) + kCsvSuffix);
    used.append(result);
    return result;
}

bool PrepareCsvFolder(const QString &folder, QString *error)
{
    // The trailing slash is dropped so the link check applies to the folder itself.
    const QFileInfo info(folder.endsWith(u'/') ? folder.chopped(1) : folder);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return SetError(error, QStringLiteral("“%1”不是文件夹").arg(QDir::toNativeSeparators(info.filePath())));
    if (!info.exists() && !MakeFolders(info.filePath()))
        return SetError(error, QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(info.filePath())));
    // Files from an earlier export are removed before new ones are written.
    DeleteFiles(info.filePath(), QStringLiteral("*.*"));
    return true;
}

bool WriteResultCsvFiles(const std::vector<TExportSheet> &files, const QString &folder, IProgress &progress,
                         QString *error)
{
    qint64 cells = 0;
    for (const TExportSheet &f : files)
        cells += qint64(f.Sheet.ColCount()) * f.Sheet.RowCount();
    // One step per cell plus one per file, capped at the int range: sheets of 5×10 and 3×4 give 50
    // + 12 + 2 = 64.
    progress.SetMaximum(int(std::min<qint64>(cells + qint64(files.size()), INT32_MAX)));
    progress.SetPosition(0);
    QStringList used;
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TExportSheet &f = files[i];
        const QString fileName = CsvFileName(f.Name, used);
        // Counts down, so with three files the first caption starts "3→".
        progress.SetCaption(ExportCaption(int(files.size() - i), fileName));
        // The first file that cannot be written ends the loop; files written before it stay in
        // place.
        if (!WriteFileAtomic(dir + fileName, SheetToCsv(f.Sheet), error))
            return false;
        progress.Step(f.Sheet.ColCount() * f.Sheet.RowCount());
        progress.Step();
    }
    return true;
}

QString FreeWorkbookName(const QString &folder)
{
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    auto locked = [&dir](const QString &name) {
        // These are the lock-file names ".~lock.<name>#" and "~$<name>" that office suites create
        // beside an open file.
        return QFileInfo::exists(dir + QStringLiteral(".~lock.") + name + u'#')
               || QFileInfo::exists(dir + QStringLiteral("~$") + name);
    };
    QString name = QStringLiteral("Temp.xlsx");
    // The search stops after Temp(9999).xlsx and returns the last name tried, locked or not.
    for (int n = 1; locked(name) && n < 10000; ++n)
        name = QStringLiteral("Temp(%1).xlsx").arg(n);
    return dir + name;
}

} // namespace fw
