/*
 * Saves, reloads and deletes computed tests in the test database. BuildSavedTest checks the exam
 * and the dialog choices and fills a TSavedTest with the Test row's fields, the kept sheet rows as
 * RawData texts, and the teacher rows. WriteSavedTest stores that record in one transaction under
 * the per-database lock. ReadSavedTest reads the RawData, Test and Teacher rows back into a
 * TLoadedTest, which FillSheet puts into a sheet. The subject catalogue maps names to ids when
 * saving and ids back to columns when loading, so both sides need the same catalogue.
 */
#include "reports/saved_test.h"

#include "foundation/log.h"
#include "foundation/number_format.h"
#include "foundation/prompt.h"
#include "foundation/text_routines.h"
#include "statistics/score_sheet_check.h"

namespace fw {
namespace {

// Collects (id, Name) pairs in result order. It returns an empty list when the query gives no
// table or either column is missing, so a failed query and an empty table look the same to
// callers.
TCatalogue ReadCatalogue(TSqliteDataBase &db, const QString &sql, const QString &idColumn)
{
    TCatalogue rows;
    const auto table = db.GetTable(sql);
    if (!table)
        return rows;
    const int id = table->FieldIndex(idColumn);
    const int name = table->FieldIndex(QStringLiteral("Name"));
    if (id < 0 || name < 0)
        return rows;
    for (table->MoveFirst(); !table->Eof(); table->Next())
        rows.push_back({int(table->FieldAsInteger(id)), table->FieldAsString(name)});
    return rows;
}

// Holds the per-database lock for a scope.
class TDatabaseLock {
public:
    // Locks in the constructor and unlocks in the destructor, so every return and exception path
    // out of the scope releases the lock. Copying is deleted so that each lock gets exactly one
    // unlock.
    explicit TDatabaseLock(TSQLite3DB &db) : FDB(db) { FDB.Lock(); }
    ~TDatabaseLock() { FDB.Unlock(); }
    TDatabaseLock(const TDatabaseLock &) = delete;
    TDatabaseLock &operator=(const TDatabaseLock &) = delete;

private:
    TSQLite3DB &FDB;
};

// Rolls back an open transaction; a failing rollback is only logged.
void RollbackLogged(TSQLite3DB &db)
{
    // It is called from catch blocks, so catching here stops a rollback error from replacing the
    // exception already being reported.
    try {
        if (db.InTransaction())
            db.Rollback();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
    }
}

// These are the dependent tables, keyed by TestID. The Test row is not in this list:
// WriteSavedTest updates that row in place, and DeleteSavedTest deletes it on its own.
const QString kDeleteRowsOf[] = {
    QStringLiteral("Delete From RawData Where TestID=?"),
    QStringLiteral("Delete From GradeStats Where TestID=?"),
    QStringLiteral("Delete From StudentStats Where TestID=?"),
    QStringLiteral("Delete From Teacher Where TestID=?"),
};

// Header rows are always kept, and so is every row when ComputeMode is 0. Otherwise the row's
// class cell must match the name of one of Classes[1..ClassCount]. The sex filter then applies
// only if a sex column exists. Classes[0] is the entry whose Stats give the column positions.
bool RowIsKept(const TExam &exam, const TSheet &sheet, int row, const TRowChoice &choice)
{
    if (row <= HeaderRow || choice.ComputeMode == 0)
        return true;
    const TGeneralStats &grade = exam.Classes[0].Stats;
    if (choice.ClassSelectionChanged != 0) {
        const QString cls = SheetCellText(sheet, grade.ClassColumn, row).trimmed();
        bool found = false;
        for (int c = 1; c <= exam.ClassCount && !found; ++c)
            found = exam.Classes[std::size_t(c)].Name == cls;
        if (!found)
            return false;
    }
    if (choice.SexFilter != 0 && grade.SexColumn >= 0)
        return PassesSexFilter(SheetCellText(sheet, grade.SexColumn, row).trimmed(), choice.SexFilter);
    return true;
}

// Subject teacher i is paired with subjectIds[i], and the loop stops at the shorter of the two
// lists. Empty names are skipped. The head teacher is stored with SubjectID 0, which ReadSavedTest
// puts in the last column.
void AddTeachers(const TExamClass &entry, int classIndex, const std::vector<int> &subjectIds,
                 std::vector<TTeacherRecord> &rows)
{
    for (std::size_t i = 0; i < entry.Stats.Subjects.size() && i < subjectIds.size(); ++i) {
        const QString &name = entry.Stats.Subjects[i].Teacher;
        if (!name.isEmpty())
            rows.push_back({subjectIds[i], classIndex, name});
    }
    if (!entry.HeadTeacher.isEmpty())
        rows.push_back({0, classIndex, entry.HeadTeacher});
}

} // namespace

// Grades are listed from the highest GradeID down.
TCatalogue ReadGradeTable(TSqliteDataBase &testPoint)
{
    return ReadCatalogue(testPoint, QStringLiteral("Select * From Grade Order By GradeID Desc"), QStringLiteral("GradeID"));
}

TCatalogue ReadSubjectTable(TSqliteDataBase &testPoint)
{
    return ReadCatalogue(testPoint, QStringLiteral("Select * From Subject"), QStringLiteral("SubjectID"));
}

QString CatalogueName(const TCatalogue &catalogue, int id)
{
    for (const TCatalogueEntry &e : catalogue)
        if (e.ID == id)
            return e.Name;
    return QString();
}

// BuildSavedTest rejects the 0 result as an unsupported subject, while -1 for the composite
// subject passes.
int SubjectIDByName(const QString &name, const TCatalogue &subjects)
{
    if (name == kCompositeSubject)
        return -1;
    for (const TCatalogueEntry &e : subjects)
        if (e.Name == name)
            return e.ID;
    return 0;
}

TRowChoice TRowChoice::Current()
{
    // Each global is loaded separately, not as a single atomic snapshot.
    return {fw::ComputeMode.load(), fw::ClassSelectionChanged.load(), fw::SexFilter.load()};
}

QString JoinRowData(const TSheet &sheet, int row)
{
    QString text;
    // A separator goes before every cell except the first, so empty cells keep their place. For
    // example, cells "a", "" and "c" give a, R, R, c (R being ReservedChar), and splitting that
    // text gives back three fields.
    for (int c = 0; c < sheet.ColCount(); ++c) {
        if (c > 0)
            text += ReservedChar;
        text += SheetCellText(sheet, c, row);
    }
    return text;
}

QString SavedNumber(double value)
{
    return FormatGeneral(value);
}

QString DateParam(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime StoredTestDate(double julianDay)
{
    return DateTimeFromDayCount(JulianDayToDateTime(julianDay));
}

bool BuildSavedTest(const TExam &exam, const TSheet &sheet, const TCatalogue &subjects, const TSaveChoices &choices,
                    TSavedTest &test, QString &warning)
{
    test = TSavedTest();
    TTestRecord &t = test.Test;
    std::vector<int> subjectIds;
    QStringList pairs;
    double total = 0;
    // Each subject must map to a non-zero id. A subject "A" with a full score of 120.5 adds 120.5
    // to the total and the pair "A=120.5".
    for (const TExamSubject &s : exam.Subjects) {
        const int id = SubjectIDByName(s.Name, subjects);
        if (id == 0) {
            warning = QStringLiteral("数据库不支持【") + s.Name + QStringLiteral("】学科");
            return false;
        }
        subjectIds.push_back(id);
        total += s.FullScore;
        pairs << s.Name + QLatin1Char('=') + SavedNumber(s.FullScore);
    }
    const QString startYear = choices.StartYearText.trimmed();
    if (startYear.isEmpty()) {
        warning = QStringLiteral("届不能为空");
        return false;
    }
    // Only digits are allowed, and at most 9 of them, so toInt cannot overflow an int. toInt still
    // sets yearOk as a final check.
    bool yearOk = IsDigitString(startYear) && startYear.size() <= 9;
    if (yearOk)
        t.StartYear = startYear.toInt(&yearOk);
    if (!yearOk) {
        warning = QStringLiteral("届必须是数字（如 2018）");
        return false;
    }
    if (!choices.GradeID) {
        warning = QStringLiteral("年级不能为空");
        return false;
    }

    // With 0 or 1 classes, only Classes[0] is used. Otherwise StudentCount starts with
    // Classes[0]'s count and then lists each class. For example, counts of 58, then 30 and 28,
    // give "58,30,28", while ClassNames lists only the classes.
    const bool oneClass = exam.ClassCount < 2;
    QStringList classNames, counts;
    if (oneClass) {
        classNames << exam.Classes[0].Name;
        counts << SavedNumber(exam.Classes[0].Stats.StudentCount);
    } else {
        counts << SavedNumber(exam.Classes[0].Stats.StudentCount);
        for (int c = 1; c <= exam.ClassCount; ++c) {
            classNames << exam.Classes[std::size_t(c)].Name;
            counts << SavedNumber(exam.Classes[std::size_t(c)].Stats.StudentCount);
        }
    }
    // A comma would corrupt ClassNames, because the names are joined on ',' here and split on ','
    // in ReadSavedTest.
    for (const QString &name : classNames) {
        if (name.contains(QLatin1Char(','))) {
            warning = QStringLiteral("班级名称【") + name + QStringLiteral("】含有逗号“,”，请改用其他字符后重新统计再保存");
            return false;
        }
    }

    t.Name = exam.Name;
    t.GradeID = *choices.GradeID;
    t.ClassNames = classNames.join(QLatin1Char(','));
    t.ClassCount = exam.ClassCount;
    t.StudentCount = counts.join(QLatin1Char(','));
    // A single SubjectID is recorded only for a one-subject exam; otherwise it is 0.
    t.SubjectID = exam.SubjectCount == 1 && !subjectIds.empty() ? subjectIds[0] : 0;
    t.Subjects = pairs.join(QLatin1Char(','));
    t.SubjectCount = exam.SubjectCount;
    t.TotalScore = total;
    t.LowRatio = choices.LowRatio;
    t.PassRatio = choices.PassRatio;
    t.ExcellentRatio = choices.ExcellentRatio;
    t.TestDate = choices.TestDate;

    // Header rows pass RowIsKept, so RawRows holds them too, in sheet order.
    for (int r = 0; r < sheet.RowCount(); ++r)
        if (RowIsKept(exam, sheet, r, choices.Rows))
            test.RawRows << JoinRowData(sheet, r);

    // ClassIndex is 0 for a single class and 1..ClassCount otherwise, which matches the row
    // mapping in ReadSavedTest.
    if (oneClass) {
        AddTeachers(exam.Classes[0], 0, subjectIds, test.Teachers);
    } else {
        for (int c = 1; c <= exam.ClassCount; ++c)
            AddTeachers(exam.Classes[std::size_t(c)], c, subjectIds, test.Teachers);
    }
    return true;
}

TSaveResult WriteSavedTest(TSqliteDataBase &testData, TSavedTest &test, IPrompt &prompt, IProgress &progress)
{
    TSQLite3DB &db = testData.DB();
    TDatabaseLock lock(db);
    TTestRecord &t = test.Test;
    const QString findByName = QStringLiteral("Select TestID From Test Where Name=? Order By TestID Limit 1");
    try {
        // Ask before the transaction, so that the web service is not kept waiting by the question.
        if (db.GetInt64(findByName, {t.Name}) != 0 &&
            prompt.Show(TMsgKind::Warning, QStringLiteral("已存在同名测验，是否覆盖？"), TMsgButtons::YesNo) != TMsgResult::Yes)
            return TSaveResult::Declined;

        // The total is one step for the Test row, plus one per raw row and one per teacher row.
        progress.Start(QString(), int(test.RawRows.size() + test.Teachers.size()) + 1);
        db.BeginTransaction(1);
        // The question above was asked outside the transaction, so this lookup inside the
        // transaction decides between update and insert.
        const std::int64_t existing = db.GetInt64(findByName, {t.Name});
        const TSqlParams values{t.StartYear, t.GradeID, t.ClassNames, t.ClassCount, t.StudentCount, t.SubjectID,
                                t.Subjects, t.SubjectCount, t.TotalScore, t.LowRatio, t.PassRatio, t.ExcellentRatio,
                                DateParam(t.TestDate)};
        // Updating keeps the existing TestID. The old dependent rows are deleted before the new
        // ones are written, so nothing from the earlier save remains.
        if (existing != 0) {
            t.TestID = existing;
            for (const QString &sql : kDeleteRowsOf)
                db.ExecSQL(sql, {t.TestID});
            TSqlParams params = values;
            params.push_back(t.TestID);
            db.ExecSQL(QStringLiteral("Update Test Set StartYear=?,GradeID=?,ClassNames=?,ClassCount=?,StudentCount=?,"
                                      "SubjectID=?,Subjects=?,SubjectCount=?,TotalScore=?,LowRatio=?,PassRatio=?,"
                                      "ExcellentRatio=?,TestDate=") + kStoredDateSQL + QStringLiteral(" Where TestID=?"),
                       params);
        } else {
            // Name is prepended so that the parameters match the column list. TestDate is bound as
            // "yyyy-MM-dd" into kStoredDateSQL.
            TSqlParams params{t.Name};
            params.insert(params.end(), values.begin(), values.end());
            db.ExecSQL(QStringLiteral("Insert Into Test(Name,StartYear,GradeID,ClassNames,ClassCount,StudentCount,"
                                      "SubjectID,Subjects,SubjectCount,TotalScore,LowRatio,PassRatio,ExcellentRatio,"
                                      "TestDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,") + kStoredDateSQL + QStringLiteral(")"),
                       params);
            t.TestID = db.LastInsertRowId();
        }
        progress.Step();
        const QString insertRow = QStringLiteral("Insert Into RawData(TestID,RowData) values(?,?)");
        for (const QString &row : test.RawRows) {
            db.ExecSQL(insertRow, {t.TestID, row});
            progress.Step();
        }
        const QString insertTeacher = QStringLiteral("Insert Into Teacher(TestID,SubjectID,ClassIndex,Name) values(?,?,?,?)");
        for (const TTeacherRecord &teacher : test.Teachers) {
            db.ExecSQL(insertTeacher, {t.TestID, teacher.SubjectID, teacher.ClassIndex, teacher.Name});
            progress.Step();
        }
        db.Commit();
        progress.Finish();
        return TSaveResult::Saved;
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        WriteToLog(message);
        RollbackLogged(db);
        progress.Finish();
        prompt.Error(message);
        return TSaveResult::Failed;
    }
}

// It takes no lock and catches nothing, so database exceptions reach the caller.
bool ReadSavedTest(TSqliteDataBase &testData, std::int64_t testId, const TCatalogue &subjects, TLoadedTest &loaded)
{
    loaded = TLoadedTest();
    TSQLite3DB &db = testData.DB();
    auto raw = db.GetTable(QStringLiteral("Select RowData From RawData Where TestID=? Order By RawDataID"), {testId});
    // A test without RawData rows counts as absent even if its Test row exists. A missing Test row
    // still returns true, with HasTestRow left false.
    if (raw->RowCount() == 0)
        return false;
    loaded.Rows.reserve(std::size_t(raw->RowCount()));
    for (raw->MoveFirst(); !raw->Eof(); raw->Next()) {
        // Split keeps empty fields, so each row keeps its original column count, and ColCount
        // becomes the widest row.
        QStringList fields = raw->FieldAsString(0).split(ReservedChar);
        loaded.ColCount = MaxOf(loaded.ColCount, int(fields.size()));
        loaded.Rows.push_back(std::move(fields));
    }

    auto row = db.GetTable(QStringLiteral("Select * From Test Where TestID=?"), {testId});
    if (row->RowCount() == 0)
        return true;
    loaded.HasTestRow = true;
    TTestRecord &t = loaded.Test;
    // Each accessor looks up its column by name on every call.
    auto text = [&](const char *name) { return row->FieldAsString(row->FieldIndex(QLatin1String(name))); };
    auto integer = [&](const char *name) { return int(row->FieldAsInteger(row->FieldIndex(QLatin1String(name)))); };
    auto number = [&](const char *name) { return row->FieldAsDouble(row->FieldIndex(QLatin1String(name))); };
    t.TestID = testId;
    t.Name = text("Name");
    t.StartYear = integer("StartYear");
    t.GradeID = integer("GradeID");
    t.ClassNames = text("ClassNames");
    t.ClassCount = integer("ClassCount");
    t.StudentCount = text("StudentCount");
    t.SubjectID = integer("SubjectID");
    t.Subjects = text("Subjects");
    t.SubjectCount = integer("SubjectCount");
    t.TotalScore = number("TotalScore");
    t.LowRatio = number("LowRatio");
    t.PassRatio = number("PassRatio");
    t.ExcellentRatio = number("ExcellentRatio");
    t.StoredDate = StoredTestDate(number("TestDate"));
    t.TestDate = t.StoredDate.date();

    TTeacherMatrix &m = loaded.Teachers;
    // A single class name is taken whole, without splitting.
    m.ClassNames = t.ClassCount == 1 ? QStringList{t.ClassNames} : t.ClassNames.split(QLatin1Char(','));
    std::vector<int> subjectIds;
    for (const QString &pair : t.Subjects.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        m.SubjectNames << name;
        subjectIds.push_back(SubjectIDByName(name, subjects));
    }
    // There is one column per subject plus the head-teacher column last, and one row per class, or
    // a single row for a one-class test.
    const int columns = int(m.SubjectNames.size()) + 1;
    const int classRows = t.ClassCount == 1 ? 1 : int(m.ClassNames.size());
    auto teachers = db.GetTable(QStringLiteral("Select SubjectID,ClassIndex,Name From Teacher Where TestID=? "
                                               "Order By TeacherID"), {testId});
    QStringList emptyRow;
    for (int i = 0; i < columns; ++i)
        emptyRow << QString();
    std::vector<QStringList> cells(std::size_t(classRows), emptyRow);
    bool oneClassHasTeachers = false;
    for (teachers->MoveFirst(); !teachers->Eof(); teachers->Next()) {
        const int subjectId = int(teachers->FieldAsInteger(0));
        const int classIndex = int(teachers->FieldAsInteger(1));
        // A single-class test accepts only ClassIndex 0. Otherwise ClassIndex k goes to row k-1;
        // for example, ClassIndex 3 of three classes goes to row 2. Indexes out of range are
        // dropped.
        const int r = t.ClassCount == 1 ? (classIndex == 0 ? 0 : -1) : classIndex - 1;
        if (r < 0 || r >= classRows)
            continue;
        int col = -1;
        // SubjectID 0 goes to the head-teacher column. Any other id takes the first subject with
        // that id, and ids that match no subject are dropped.
        if (subjectId == 0) {
            col = columns - 1;
        } else {
            for (std::size_t i = 0; i < subjectIds.size() && col < 0; ++i)
                if (subjectIds[i] == subjectId)
                    col = int(i);
        }
        if (col < 0)
            continue;
        cells[std::size_t(r)][col] = teachers->FieldAsString(2);
        oneClassHasTeachers = true;
    }
    // A single-class test with no placed teachers leaves Teachers empty, while a multi-class test
    // always gets the grid, even when it is blank.
    if (t.ClassCount != 1 || oneClassHasTeachers)
        m.Teachers = std::move(cells);
    return true;
}

void FillSheet(const TLoadedTest &loaded, TSheet &sheet)
{
    // The column count only grows, and empty fields are not written, so those cells keep whatever
    // the sheet already had.
    sheet.SetRowCount(int(loaded.Rows.size()));
    sheet.SetColCount(MaxOf(sheet.ColCount(), loaded.ColCount));
    for (int r = 0; r < int(loaded.Rows.size()); ++r) {
        const QStringList &fields = loaded.Rows[std::size_t(r)];
        for (int c = 0; c < fields.size(); ++c)
            if (!fields[c].isEmpty())
                sheet.SetText(c, r, fields[c]);
    }
    if (sheet.ColCount() > 1 && sheet.RowCount() > 0)
        sheet.Merge(0, 0, sheet.ColCount(), 1);
}

// Both the Test row and its dependent rows are deleted inside one transaction, so a failure at any
// statement rolls back all of them.
bool DeleteSavedTest(TSqliteDataBase &testData, std::int64_t testId, QString &error)
{
    TSQLite3DB &db = testData.DB();
    TDatabaseLock lock(db);
    try {
        db.BeginTransaction(1);
        db.ExecSQL(QStringLiteral("Delete From Test Where TestID=?"), {testId});
        for (const QString &sql : kDeleteRowsOf)
            db.ExecSQL(sql, {testId});
        db.Commit();
        return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        WriteToLog(error);
        RollbackLogged(db);
        return false;
    }
}

} // namespace fw
