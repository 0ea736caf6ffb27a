// The export of a computed exam: the sheets of the workbook and of the CSV files, the Temp folder,
// the file names, and the workbook read back through LibreOffice.

#include "result_export_fixture.h"
#include "written_cells.h"

#include "foundation/text_routines.h"

#include "sheet/csv_file.h"
#include "sheet/ooxml_package.h"
#include "sheet/xlsx_export.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::TWrittenCell;
using test::WrittenCells;

// The exam fixture with the first student's name (row 2, column 2, after the title row and the
// column titles) changed to one holding an ASCII comma. The CSV tests below find it again as a
// full-width comma, which keeps every line at one field count.
std::vector<QStringList> FixtureRows()
{
    std::vector<QStringList> rows = sample::ReadCsv(QStringLiteral(FW_TEST_DATA "/exam.csv"));
    rows[2][2] = QStringLiteral("李,娜萍");   // a name with a comma
    return rows;
}

// Keeps the first two rows (the exam name and the column titles) and every student row whose
// column 1 is "1班". QStringList::value returns an empty string for a row too short to have a
// column 1, so such rows are dropped.
std::vector<QStringList> OneClassRows()
{
    std::vector<QStringList> rows;
    for (const QStringList &row : sample::ReadCsv(QStringLiteral(FW_TEST_DATA "/exam.csv")))
        if (rows.size() < 2 || row.value(1) == QStringLiteral("1班"))
            rows.push_back(row);
    return rows;
}

// The sheet names of a plan in plan order, which is also the worksheet order of the workbook and
// the order in which the CSV files are written.
QStringList Names(const std::vector<TExportSheet> &plan)
{
    QStringList names;
    for (const TExportSheet &s : plan)
        names << s.Name;
    return names;
}

// The shown text of every column of one row, so that sheets can be compared whether a cell holds a
// number or a text.
QStringList RowTexts(const TSheet &sheet, int row)
{
    QStringList texts;
    for (int c = 0; c < sheet.ColCount(); ++c)
        texts << sheet.DisplayText(c, row);
    return texts;
}

// Every exported sheet: A1 merged over row 1, "宋体" 9 centred everywhere, thin black borders on
// every side of every cell from row 2, none in row 1.
void ExpectCommonLook(const TSheet &s, const QString &name)
{
    // The sheet name is added to every failure message below. An ASSERT here returns only from
    // this helper, so the calling test goes on to the next sheet.
    SCOPED_TRACE(name.toStdString());
    ASSERT_GT(s.ColCount(), 0);
    // The title cell spans every column of row 0 and nothing below it.
    EXPECT_EQ(s.SpanAt(0, 0), (TCellRange{0, 0, s.ColCount() - 1, 0}));
    const TBorder black{TLineStyle::Thin, clBlack};
    for (int r = 0; r < s.RowCount(); ++r)
        for (int c = 0; c < s.ColCount(); ++c) {
            const TCell &cell = s.Cell(c, r);
            ASSERT_EQ(cell.Font.Name, QStringLiteral("宋体"));
            ASSERT_EQ(cell.Font.Size, 9);
            ASSERT_EQ(cell.HAlign, THAlign::Center) << c << "," << r;
            // Every side of the cell is checked: no border in the title row, a thin black one from
            // row 1 on.
            for (const TBorder &b : cell.Borders)
                ASSERT_EQ(b, r == 0 ? TBorder() : black) << c << "," << r;
        }
}

TEST(ResultExport, WorkbookOfThreeClassesHoldsTeachersScoreTablesAndTheDataSource)
{
    const sample::TComputedExam exam = sample::ComputeRows(FixtureRows());
    // Three classes give six sheets: teachers, the whole grade, one table per class and the data
    // source last.
    const std::vector<TExportSheet> plan = ResultWorkbookPlan(exam.Source());
    ASSERT_EQ(Names(plan), (QStringList{"任课教师表", "全年级成绩统计表", "1班成绩统计表", "2班成绩统计表",
                                        "3班成绩统计表", "数据源"}));
    for (const TExportSheet &s : plan)
        ExpectCommonLook(s.Sheet, s.Name);

    // Teachers never set: the subjects and classes with empty teacher cells.
    const TSheet &teachers = plan[0].Sheet;
    // The title, padded with spaces, followed by the exam date that ComputeRows set, written as
    // year.month.day.
    EXPECT_EQ(teachers.DisplayText(0, 0), QStringLiteral("任课教师表        2026.3.7"));
    EXPECT_EQ(RowTexts(teachers, 1), (QStringList{"", "语文", "数学", "英语", "班主任"}));
    ASSERT_EQ(teachers.RowCount(), 5);
    // One row per class from row 2. Row r holds class r-1, so rows 2 to 4 give 1班 to 3班, each with
    // empty teacher cells.
    for (int r = 2; r < 5; ++r)
        EXPECT_EQ(RowTexts(teachers, r), (QStringList{QStringLiteral("%1班").arg(r - 1), "", "", "", ""}));
    // The title row of columns is shaded, and so is column 0 down to the last class row, while
    // inner cells and the title stay unfilled.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(teachers.Cell(c, 1).Fill, kExportHeaderFill);
    EXPECT_EQ(teachers.Cell(0, 4).Fill, kExportHeaderFill);
    EXPECT_EQ(teachers.Cell(1, 3).Fill, clNone);
    EXPECT_EQ(teachers.Cell(0, 0).Fill, clNone);

    // A score table: the exam name as typed, the result sheet's titles, then its rows as shown.
    for (int e = 0; e < 4; ++e) {
        // Entry e is result sheet e but plan sheet e+1, because the teachers sheet comes first.
        // The four entries are the grade and the three classes.
        const TSheet &result = *exam.Results[std::size_t(e)];
        const TSheet &s = plan[std::size_t(e) + 1].Sheet;
        EXPECT_EQ(s.DisplayText(0, 0), QStringLiteral("高一期中考试"));
        ASSERT_EQ(s.ColCount(), result.ColCount());
        // Two more rows than the result sheet: the title row and the row of column titles, which
        // moves every result row down by 2.
        ASSERT_EQ(s.RowCount(), result.RowCount() + 2);
        for (int c = 0; c < s.ColCount(); ++c) {
            EXPECT_EQ(s.DisplayText(c, 1), result.ColTitle(c));
            EXPECT_EQ(s.Cell(c, 1).Fill, kExportHeaderFill);
            EXPECT_EQ(s.Cell(c, 2).Fill, clNone) << "the name shading stays in the program";
            for (int r = 0; r < result.RowCount(); ++r)
                ASSERT_EQ(s.DisplayText(c, r + 2), result.DisplayText(c, r)) << e << ": " << c << "," << r;
        }
    }
    // In the grade table column 0 is the student number and column 7 the total.
    EXPECT_EQ(plan[1].Sheet.DisplayText(0, 1), QStringLiteral("学号"));
    EXPECT_EQ(plan[1].Sheet.DisplayText(7, 1), QStringLiteral("总分"));

    // The data source is the last sheet. Row 0 is checked only by its title text because it is
    // merged over the row, and each later row must show as the data sheet does.
    const TSheet &source = plan[5].Sheet;
    EXPECT_EQ(source.DisplayText(0, 0), QStringLiteral("高一期中考试"));
    ASSERT_EQ(source.RowCount(), exam.Data.RowCount());
    for (int r = 1; r < source.RowCount(); ++r)
        EXPECT_EQ(RowTexts(source, r), RowTexts(exam.Data, r));
    EXPECT_EQ(source.Cell(0, 1).Fill, clNone);
}

TEST(ResultExport, OneClassExamHasThreeSheetsAndTheTeachersOfItsEntry)
{
    // The rows of one class, so ClassCount is 1 and ComputeRows makes a single entry and a single
    // score table.
    sample::TComputedExam exam = sample::ComputeRows(OneClassRows());
    // The teacher of subject 1 appears in column 2 of the teachers sheet, because column 0 holds
    // the class and column 1 subject 0. The head teacher goes in the last column.
    exam.Exam->Classes[0].Stats.Subjects[1].Teacher = QStringLiteral("王老师");
    exam.Exam->Classes[0].HeadTeacher = QStringLiteral("李老师");
    const std::vector<TExportSheet> plan = ResultWorkbookPlan(exam.Source());
    // With one class there is no grade table: teachers, that class and the data source.
    ASSERT_EQ(Names(plan), (QStringList{"任课教师表", "1班成绩统计表", "数据源"}));
    const TSheet &teachers = plan[0].Sheet;
    ASSERT_EQ(teachers.RowCount(), 3);
    EXPECT_EQ(RowTexts(teachers, 2), (QStringList{"1班", "", "王老师", "", "李老师"}));
    // The CSV plan is the workbook plan without the teachers sheet.
    EXPECT_EQ(Names(ResultCsvPlan(exam.Source())), (QStringList{"1班成绩统计表", "数据源"}));
}

// The lines of a GB18030 CSV file; every line must end in CR LF.
QStringList CsvLines(const QString &path)
{
    // An unreadable file gives an empty list, so a caller's size check then fails instead of
    // reading stale lines.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n")) << path.toStdString();
    // Equal counts of LF and CR LF mean that no line ends in a bare LF.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << path.toStdString();
    QStringDecoder gb("GB18030");
    // Splitting after the final CR LF leaves an empty last piece, which removeLast drops.
    QStringList lines = QString(gb(bytes)).split(QStringLiteral("\r\n"));
    EXPECT_FALSE(gb.hasError());
    lines.removeLast();
    return lines;
}

// The Temp path ends in a slash because the export functions join file names straight onto it.
TEST(ResultExport, CsvFilesAreGb18030LinesOfOneWidthAndCountThemselvesDown)
{
    const sample::TComputedExam exam = sample::ComputeRows(FixtureRows());
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("Temp/"));
    QString error;
    // PrepareCsvFolder creates the missing Temp folder.
    ASSERT_TRUE(PrepareCsvFolder(temp, &error)) << error.toStdString();
    sample::TRecordingProgress progress;
    ASSERT_TRUE(WriteResultCsvFiles(ResultCsvPlan(exam.Source()), temp, progress, &error)) << error.toStdString();
    const QStringList files = {"全年级成绩统计表.csv", "1班成绩统计表.csv", "2班成绩统计表.csv", "3班成绩统计表.csv",
                               "数据源.csv"};
    // Each caption is the count of files still to write, an arrow and the file name: 5 for the
    // first of five files, down to 1 for the data source.
    EXPECT_EQ(progress.Captions, (QStringList{"5→全年级成绩统计表.csv", "4→1班成绩统计表.csv", "3→2班成绩统计表.csv",
                                              "2→3班成绩统计表.csv", "1→数据源.csv"}));
    EXPECT_EQ(progress.Position, progress.Maximum);
    // The folder holds exactly the five files, compared as sorted lists because entryList order
    // does not have to follow the write order.
    QStringList listed = QDir(temp).entryList(QDir::Files), expected = files;
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QStringList lines = CsvLines(temp + file);
        ASSERT_GT(lines.size(), 2);
        // The first line sets the field count every line must keep. This holds only because commas
        // inside texts are written as full-width commas.
        const qsizetype fields = lines[0].count(u',') + 1;
        EXPECT_GT(fields, 1);
        for (const QString &line : lines)
            EXPECT_EQ(line.count(u',') + 1, fields) << line.toStdString();
        // The merged title row is written as the exam name followed by empty fields.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("高一期中考试,")));
        // The changed student belongs to 1班, so the name shows in the grade table, the 1班 table
        // and the data source, but not in the tables of 2班 and 3班.
        if (file != QStringLiteral("2班成绩统计表.csv") && file != QStringLiteral("3班成绩统计表.csv")) {
            EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("李，娜萍")));
        }
    }
    EXPECT_TRUE(CsvLines(temp + QStringLiteral("数据源.csv"))[1].startsWith(QStringLiteral("学号,班级,姓名")));
}

TEST(ResultExport, CsvWriteStopsAtAFileItCannotWriteKeepingTheFilesBeforeIt)
{
    const sample::TComputedExam exam = sample::ComputeRows(FixtureRows());
    QTemporaryDir dir;
    const QString temp = dir.path() + QStringLiteral("/");
    // A directory under the name of the last file in the plan makes that file impossible to write.
    // This folder is never passed to PrepareCsvFolder, so nothing removes the directory.
    ASSERT_TRUE(QDir(temp).mkdir(QStringLiteral("数据源.csv")));
    sample::TRecordingProgress progress;
    const std::vector<TExportSheet> plan = ResultCsvPlan(exam.Source());
    QString error;
    EXPECT_FALSE(WriteResultCsvFiles(plan, temp, progress, &error));
    EXPECT_FALSE(error.isEmpty());
    // The writer goes in plan order and stops at the failure. The four files before it exist, each
    // holding exactly SheetToCsv of its sheet.
    for (int i = 0; i < 4; ++i) {
        QFile f(temp + plan[std::size_t(i)].Name + QStringLiteral(".csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(f.readAll(), SheetToCsv(plan[std::size_t(i)].Sheet)) << "written whole before the failure";
    }
}

// A second PrepareCsvFolder on an existing folder removes its plain files and its links to files
// or directories, but leaves subdirectories and everything reachable only through a link.
TEST(ResultExport, TempFolderLosesItsFilesAndLinksButNothingOutsideIt)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("Temp"));
    const QString outside = dir.filePath(QStringLiteral("outside.csv"));
    // Creates or truncates a file and writes one byte, reporting whether both steps worked.
    auto touch = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    QString error;
    // The first call creates Temp.
    ASSERT_TRUE(PrepareCsvFolder(temp + u'/', &error)) << "created when missing";
    ASSERT_TRUE(touch(temp + QStringLiteral("/old.csv")));
    ASSERT_TRUE(QDir(temp).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(touch(temp + QStringLiteral("/sub/inner.csv")));
    ASSERT_TRUE(touch(outside));
    ASSERT_TRUE(QFile::link(outside, temp + QStringLiteral("/link.csv")));
    // A link back to the parent folder. Following it while deleting would remove outside.csv and
    // Temp itself.
    ASSERT_TRUE(QFile::link(dir.path(), temp + QStringLiteral("/up")));

    ASSERT_TRUE(PrepareCsvFolder(temp + u'/', &error));
    // Hidden and system entries are listed too, so a leftover link or dotfile would show. Only the
    // subdirectory stays.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"sub"});
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/sub/inner.csv")));
    EXPECT_TRUE(QFile::exists(outside));

    // Temp itself a link, or a plain file: refused, nothing deleted.
    const QString linked = dir.filePath(QStringLiteral("Linked"));
    // Linked is a link to Temp, and preparing through it is refused: kept.csv in the real Temp
    // survives.
    ASSERT_TRUE(QFile::link(temp, linked));
    ASSERT_TRUE(touch(temp + QStringLiteral("/kept.csv")));
    EXPECT_FALSE(PrepareCsvFolder(linked + u'/', &error));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/kept.csv")));
    // A path that names a plain file is refused and the file kept.
    EXPECT_FALSE(PrepareCsvFolder(outside, &error));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST(ResultExport, FileNamesStayInTheFolderAndApart)
{
    // used collects the names handed out so far. Each call adds to it and later equal names get a
    // suffix.
    QStringList used;
    // The slash becomes '_' while the dots stay, so the result is one name inside the folder.
    EXPECT_EQ(CsvFileName(QStringLiteral("../x成绩统计表"), used), QStringLiteral(".._x成绩统计表.csv"));
    // A backslash and a tab are also replaced by '_'.
    EXPECT_EQ(CsvFileName(QStringLiteral("a\\b\tc"), used), QStringLiteral("a_b_c.csv"));
    EXPECT_EQ(CsvFileName(QStringLiteral("1班"), used), QStringLiteral("1班.csv"));
    // The second and third requests for the same name get " (2)" and " (3)" before the extension.
    EXPECT_EQ(CsvFileName(QStringLiteral("1班"), used), QStringLiteral("1班 (2).csv"));
    EXPECT_EQ(CsvFileName(QStringLiteral("1班"), used), QStringLiteral("1班 (3).csv"));
    // When file names are encoded as UTF-8, 120 such characters take 360 bytes. The name is
    // shortened to at most 255 bytes and still ends in ".csv".
    const QString longName = CsvFileName(QString(120, u'班'), used);
    EXPECT_LE(QFile::encodeName(longName).size(), 255);
    EXPECT_TRUE(longName.endsWith(QStringLiteral(".csv")));
    // The same long name again must differ from the first, because used already holds it, and must
    // stay within the byte limit.
    const QString longAgain = CsvFileName(QString(120, u'班'), used);
    EXPECT_NE(longAgain, longName);
    EXPECT_LE(QFile::encodeName(longAgain).size(), 255);
}

TEST(ResultExport, WorkbookNameSkipsNamesHeldByAnOfficeLockFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // With nothing in the folder the workbook gets the plain name.
    EXPECT_EQ(FreeWorkbookName(folder), folder + QStringLiteral("Temp.xlsx"));
    // An empty lock file in the ".~lock.NAME#" form makes Temp.xlsx count as taken, so the next
    // name is Temp(1).xlsx.
    QFile(folder + QStringLiteral(".~lock.Temp.xlsx#")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FreeWorkbookName(folder), folder + QStringLiteral("Temp(1).xlsx"));
    // The "~$NAME" lock form blocks Temp(1).xlsx as well, moving on to Temp(2).xlsx.
    QFile(folder + QStringLiteral("~$Temp(1).xlsx")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FreeWorkbookName(folder), folder + QStringLiteral("Temp(2).xlsx"));
}

// The fields of one line of a CSV file written by LibreOffice ("," separated, '"' quoted).
QStringList QuotedFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // Inside quotes a doubled quote adds one quote and a single one closes the quoting. Outside
    // quotes a quote opens it and a comma ends the field.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    // The last field is always added, so "a," gives two fields and an empty line gives one empty
    // field.
    fields << field;
    return fields;
}

TEST(ResultExport, WorkbookDataSourceHoldsNumberTextsAsNumbers)
{
    const sample::TComputedExam exam = sample::ComputeRows(FixtureRows());
    // The data sheet as typed into the program: every cell a text.
    TSheet data = exam.Data;
    data.ForEachStoredCell([&data](int c, int r, const TCell &cell) {
        if (c >= 0 && r >= 1 && cell.HasValue())
            data.SetText(c, r, cell.DisplayText());
    });
    // Row 4, the third student, gets texts at the edges of reading as numbers: a padded number, a
    // lone point, and an exponent beyond the range of a double.
    data.SetText(4, 4, QStringLiteral(" 89.5 "));
    data.SetText(5, 4, QStringLiteral("."));
    data.SetText(6, 4, QStringLiteral("1e400"));
    // Row 5 holds a number with leading zeros and a plain decimal. Rows 6 and 7 hold digit strings
    // around the 15 digits a double keeps exactly.
    data.SetText(0, 5, QStringLiteral("007"));   // a student number keeps its zeros
    data.SetText(5, 5, QStringLiteral("0.5"));
    data.SetText(0, 6, QStringLiteral("440188201006170016"));   // digits a double cannot hold
    data.SetText(1, 6, QStringLiteral("1234567890123456"));
    data.SetText(2, 6, QStringLiteral("1234567890123456789"));
    data.SetText(3, 6, QStringLiteral("123456789012345"));
    data.SetText(0, 7, QStringLiteral("440188201006171000"));   // the general form would drop its zeros
    data.SetText(1, 7, QStringLiteral("1234567890123450"));
    data.SetText(2, 7, QStringLiteral("123456789012340"));
    // The source is the computed exam with the text-only data sheet in place of the typed one.
    TResultExportSource source = exam.Source();
    source.DataSheet = &data;

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Temp.xlsx");
    const std::vector<TExportSheet> plan = ResultWorkbookPlan(source);
    std::vector<TXlsxSheet> sheets;
    for (const TExportSheet &s : plan)
        sheets.push_back({&s.Sheet, s.Name});
    QString error;
    ASSERT_TRUE(ExportXlsx(sheets, path, TXlsxOptions(), &error)) << error.toStdString();
    // The cells of the written data source worksheet, keyed by reference such as "E3".
    const std::map<QString, TWrittenCell> cells = WrittenCells(path, QStringLiteral("数据源"));
    ASSERT_FALSE(cells.empty());

    // Sheet position (c, r) is written to reference column letter c+1, row r+1. For example (4, 4)
    // " 89.5 " becomes E5, a number once the spaces are trimmed, while "007" at (0, 5) becomes A6
    // and stays a text. Digit strings of more than 15 digits stay texts, and the 15-digit ones
    // become numbers.
    const struct {
        const char *Ref;
        bool Number;
        const char *Value;
    } expected[] = {
        {"A1", false, "高一期中考试"}, {"A2", false, "学号"},  {"E2", false, "语文~150"},
        {"A3", true, "2026001"},       {"B3", false, "1班"},   {"C3", false, "李,娜萍"},
        {"E3", true, "101"},           {"E4", true, "60.1"},   {"G4", true, "0"},
        {"E5", true, "89.5"},          {"F5", false, "."},     {"G5", false, "1e400"},
        {"A6", false, "007"},          {"F6", true, "0.5"},
        {"A7", false, "440188201006170016"}, {"B7", false, "1234567890123456"},
        {"C7", false, "1234567890123456789"}, {"D7", true, "123456789012345"},
        {"A8", false, "440188201006171000"}, {"B8", false, "1234567890123450"}, {"C8", true, "123456789012340"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.Ref);
        ASSERT_EQ(cells.count(QString::fromLatin1(e.Ref)), 1u);
        const TWrittenCell &cell = cells.at(QString::fromLatin1(e.Ref));
        EXPECT_EQ(cell.Number, e.Number);
        // A number cell is compared at 15 significant digits, so 60.1 reads back as "60.1" and not
        // as its full binary expansion.
        EXPECT_EQ(cell.Number ? QString::number(cell.Value.toDouble(), 'g', 15) : cell.Value, QString::fromUtf8(e.Value));
    }
    // Every score of the other rows is a number cell.
    for (int r = 2; r < data.RowCount(); ++r)
        for (int c = 4; c < data.ColCount(); ++c)
            if (r != 4 && data.Cell(c, r).HasValue()) {
                EXPECT_TRUE(cells.at(ColumnName(c) + QString::number(r + 1)).Number) << c << "," << r;
            }

    // The CSV files keep the texts as typed.
    const std::vector<TExportSheet> csvPlan = ResultCsvPlan(source);
    const TSheet &csvSource = csvPlan.back().Sheet;
    EXPECT_EQ(csvSource.Cell(4, 4).Kind, TCellKind::Text);
    EXPECT_EQ(csvSource.Cell(4, 4).Text, QStringLiteral(" 89.5 "));
    EXPECT_EQ(csvSource.Cell(4, 2).Kind, TCellKind::Text);
}

TEST(ResultExport, WorkbookReadBackByLibreOfficeHoldsTheCsvFilesCells)
{
    // The read-back needs the LibreOffice command line program on the PATH; without it the test
    // fails instead of passing unchecked.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice Calc is needed (scripts/install-deps --test)";
    const sample::TComputedExam exam = sample::ComputeRows(FixtureRows());
    QTemporaryDir dir;
    const QString out = dir.path() + u'/';

    // The workbook, its worksheets announced to the progress.
    const std::vector<TExportSheet> plan = ResultWorkbookPlan(exam.Source());
    std::vector<TXlsxSheet> sheets;
    for (const TExportSheet &s : plan)
        sheets.push_back({&s.Sheet, s.Name});
    sample::TRecordingProgress progress;
    TXlsxOptions options;
    // Each worksheet ExportXlsx starts is announced with the count of sheets left and its name,
    // through the same caption format the CSV writer uses.
    options.SheetStarted = [&progress](int remaining, const QString &name) {
        progress.SetCaption(ExportCaption(remaining, name));
    };
    QString error;
    ASSERT_TRUE(ExportXlsx(sheets, out + QStringLiteral("Temp.xlsx"), options, &error, &progress)) << error.toStdString();
    // The first caption is skipped; the six after it count down from 6 to 1 in worksheet order.
    EXPECT_EQ(progress.Captions.mid(1), (QStringList{"6→任课教师表", "5→全年级成绩统计表", "4→1班成绩统计表",
                                                     "3→2班成绩统计表", "2→3班成绩统计表", "1→数据源"}));
    EXPECT_EQ(progress.Position, progress.Maximum) << "the bar ends full";

    // The worksheet order as the workbook lists it.
    TOoxmlPackage package;
    ASSERT_TRUE(package.Open(out + QStringLiteral("Temp.xlsx"), &error));
    QByteArray workbook;
    ASSERT_TRUE(package.Read(QStringLiteral("xl/workbook.xml"), workbook, &error));
    QStringList order;
    // Each sheet element in workbook.xml carries its name. The regular expression takes them in
    // document order, which is the order of the tabs.
    const QRegularExpression sheetName(QStringLiteral("<sheet [^>]*name=\"([^\"]+)\""));
    for (auto it = sheetName.globalMatch(QString::fromUtf8(workbook)); it.hasNext();)
        order << it.next().captured(1);
    EXPECT_EQ(order, Names(plan));

    // One CSV file per worksheet: UTF-8, cells as shown.
    QProcess convert;
    convert.setWorkingDirectory(out);
    // A profile folder inside the temporary folder keeps the conversion away from any user profile
    // and lets it run while another instance is open. The output for each worksheet lands in lo as
    // Temp-<sheet name>.csv.
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + out + QStringLiteral("profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                            QStringLiteral("--outdir"), out + QStringLiteral("lo"), out + QStringLiteral("Temp.xlsx")});
    // The conversion may take up to 180 seconds.
    ASSERT_TRUE(convert.waitForFinished(180000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();

    const QString temp = out + QStringLiteral("Temp/");
    // The program's own CSV files for the same exam, to compare with the LibreOffice output.
    ASSERT_TRUE(PrepareCsvFolder(temp, &error));
    sample::TRecordingProgress csvProgress;
    ASSERT_TRUE(WriteResultCsvFiles(ResultCsvPlan(exam.Source()), temp, csvProgress, &error));
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const QString name = plan[i].Name;
        SCOPED_TRACE(name.toStdString());
        QFile f(out + QStringLiteral("lo/Temp-") + name + QStringLiteral(".csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The read-back is split on LF and the blank lines at its end are dropped, so its line
        // count must match the sheet's row count.
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        ASSERT_EQ(lines.size(), plan[i].Sheet.RowCount());
        // The teachers sheet has no CSV file, so its rows are compared only with the sheet.
        const QStringList ours = i == 0 ? QStringList() : CsvLines(temp + name + QStringLiteral(".csv"));
        for (int r = 0; r < lines.size(); ++r) {
            // A CR left before the LF is removed before the quoted fields are split.
            QStringList fields = QuotedFields(lines[r].chopped(lines[r].endsWith(u'\r') ? 1 : 0));
            // Both sides map ASCII commas to full-width ones, because the program's CSV files
            // write them so. Then the joined fields must equal the program's own line.
            fields.replaceInStrings(QStringLiteral(","), QStringLiteral("，"));
            EXPECT_EQ(fields, RowTexts(plan[i].Sheet, r).replaceInStrings(QStringLiteral(","), QStringLiteral("，")))
                << "row " << r;
            if (!ours.isEmpty()) {
                EXPECT_EQ(fields.join(u','), ours[r]) << "row " << r;
            }
        }
        // The score tables hold what the view shows.
        if (i >= 1 && i + 1 < plan.size()) {
            const TSheet &result = *exam.Results[i - 1];
            for (int r = 0; r < result.RowCount(); ++r)
                ASSERT_EQ(QuotedFields(lines[r + 2].trimmed()), RowTexts(result, r)) << "row " << r;
        }
    }
}

} // namespace
} // namespace fw
