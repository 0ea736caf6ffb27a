// A program that runs one maintenance action of the test database in a loop, to be killed at any
// moment by the crash test. Every start first does what the program's start does before it opens
// the test database (the recovery), then reports what it finds:
//   "live|bak|target <ok|missing|broken> <test names joined by ','>", "dated <file name> <the same>"
//   for each dated backup, and "ready".
// After a line on stdin it loops, printing "step <name>" at every file step and "done" after every
// action. With a step number it kills itself (SIGKILL) at that step.
//
//   maintenance_crash_helper init <folder> <action>
//   maintenance_crash_helper report <folder>
//   maintenance_crash_helper <restore|clear|backup|regenerate> <folder> [step]

#include "foundation/log.h"
#include "foundation/prompt.h"
#include "reports/test_maintenance.h"
#include "storage/database_files.h"
#include "storage/test_data_db.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace fw;

namespace {

// A raw key: no key derivation, so that each start is quick.
const QString kKey = QStringLiteral("x'00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF'");
const QStringList kOld{QStringLiteral("甲1"), QStringLiteral("甲2"), QStringLiteral("甲3")};
const QStringList kNew{QStringLiteral("乙1"), QStringLiteral("乙2")};

int gKillAt = 0;
int gSteps = 0;
int gBlobBytes = 100000;

void Print(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void OnStep(const char *step)
{
    Print(QStringLiteral("step %1").arg(QLatin1String(step)));
    if (++gSteps == gKillAt)
        std::raise(SIGKILL);
}

class TYesPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &, TMsgButtons buttons) override
    {
        return buttons == TMsgButtons::OK ? TMsgResult::OK : TMsgResult::Yes;
    }
};

QStringList Names(TSqliteDataBase &db)
{
    QStringList names;
    auto t = db.GetTable(QStringLiteral("Select Name From Test Order By TestID"));
    if (t)
        for (t->MoveFirst(); !t->Eof(); t->Next())
            names << t->FieldAsString(0);
    return names;
}

// Replaces the tests by the named ones in one transaction; each carries gBlobBytes (as hex) of
// rows, so that copies take several blocks.
bool PutTests(TSqliteDataBase &db, const QStringList &names)
{
    QStringList lines{QStringLiteral("Delete From Test"), QStringLiteral("Delete From RawData")};
    std::vector<TSqlParams> params(2);
    for (const QString &name : names) {
        lines << QStringLiteral("Insert Into Test(Name,StartYear,GradeID,ClassNames,ClassCount,StudentCount,SubjectID,"
                                "Subjects,SubjectCount,TotalScore,LowRatio,PassRatio,ExcellentRatio,TestDate) "
                                "values(?,2024,9,'1班',1,'40',0,'语文=150',1,150,0.2,0.6,0.8,2460000.5)")
              << QStringLiteral("Insert Into RawData(TestID,RowData) values(last_insert_rowid(),hex(randomblob(?)))");
        params.push_back({name});
        params.push_back({gBlobBytes});
    }
    return db.ExecSQLList(lines, params);
}

QString Describe(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("missing");
    QString reason;
    if (!IsWholeDatabase(path, kKey, &reason))
        return QStringLiteral("broken ") + reason;
    TDBTestData db(path, kKey);
    return QStringLiteral("ok ") + Names(db).join(QLatin1Char(','));
}

struct TPaths {
    QString Live, Backup, Old, New, Target;
    explicit TPaths(const QString &folder)
        : Live(folder + QStringLiteral("/Data/Database/TestData.db")),
          Backup(folder + QStringLiteral("/Data/Database/TestData.bak")), Old(folder + QStringLiteral("/out/old.bak")),
          New(folder + QStringLiteral("/out/new.bak")), Target(folder + QStringLiteral("/out/copy.bak"))
    {
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const std::string op = argv[1];
    const std::string action = op == "init" && argc > 3 ? argv[3] : op;
    // An online backup sleeps between its steps: smaller files keep its runs short.
    if (action == "backup")
        gBlobBytes = 15000;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    gKillAt = op != "init" && argc > 3 ? std::atoi(argv[3]) : 0;
    const TPaths p(folder);
    TLogFile log(folder + QStringLiteral("/Log"));
    LogFile = &log;
    TYesPrompt prompt;
    TNullProgress progress;

    if (op == "init") {
        QDir().mkpath(QFileInfo(p.Live).absolutePath());
        QDir().mkpath(QFileInfo(p.Old).absolutePath());
        auto db = TDBTestData::OpenOrCreate(p.Live, kKey);
        TTestDataMaintenance tools(*db, {}, prompt, progress);
        const bool ok = PutTests(*db, kNew) && tools.Backup(p.New) == TBackupResult::Done && PutTests(*db, kOld) &&
                        tools.Backup(p.Old) == TBackupResult::Done;
        return ok ? 0 : 1;
    }

    for (const QString &line : RecoverTestDatabase(p.Live, kKey))
        Print(QStringLiteral("recovered ") + line);
    Print(QStringLiteral("live ") + Describe(p.Live));
    Print(QStringLiteral("bak ") + Describe(p.Backup));
    Print(QStringLiteral("target ") + Describe(p.Target));
    const QDir databases(QFileInfo(p.Live).absolutePath());
    for (const QString &f : databases.entryList({QStringLiteral("TestData-*.bak")}, QDir::Files))
        Print(QStringLiteral("dated %1 %2").arg(f, Describe(databases.filePath(f))));
    Print(QStringLiteral("ready"));
    if (op == "report")
        return 0;
    std::string go;
    if (!std::getline(std::cin, go))
        return 0;

    if (!QFileInfo::exists(p.Live))
        return 1;
    auto db = TDBTestData::OpenOrCreate(p.Live, kKey);
    TTestDataMaintenance tools(*db, {}, prompt, progress);
    SetFileStepHook(OnStep);
    for (int i = 0;; ++i) {
        bool ok = true;
        if (op == "restore") {
            ok = tools.Restore(i % 2 ? p.Old : p.New).Outcome == TRestoreOutcome::Done;
        } else if (op == "clear") {
            if (db->GetInt64(QStringLiteral("Select Count(*) From Test")) == 0)
                ok = PutTests(*db, kOld);
            ok = ok && tools.Clear();
        } else if (op == "backup") {
            ok = PutTests(*db, i % 2 ? kOld : kNew) && tools.Backup(p.Target) == TBackupResult::Done;
        } else if (op == "regenerate") {
            ok = db->ExecSQL(QStringLiteral("Update DBVersion Set MainVersion=9")) &&
                 db->CheckVersion(prompt, progress) == TVersionCheck::Regenerated;
            Print(ok ? QStringLiteral("done") : QStringLiteral("failed"));
            return ok ? 0 : 1;
        } else {
            return 2;
        }
        Print(ok ? QStringLiteral("done") : QStringLiteral("failed"));
        if (!ok)
            return 1;
    }
}
