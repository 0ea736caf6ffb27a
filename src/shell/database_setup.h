#pragma once
// Creating and opening the program's three databases at start-up.

#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

namespace fw {

class IPrompt;
class IProgress;
class TDBMisc;
class TDBTestPoint;
class TDBTestData;

struct TDatabaseFiles {
    QString Misc;
    QString TestPoint;
    QString TestData;
    bool operator==(const TDatabaseFiles &) const = default;
};

// The three database objects, owned by the data module; freed test data first, misc last.
struct TProgramDatabases {
    std::unique_ptr<TDBMisc> Misc;
    std::unique_ptr<TDBTestPoint> TestPoint;
    std::unique_ptr<TDBTestData> TestData;
    TProgramDatabases();
    ~TProgramDatabases();
};

struct TDatabaseOpenResult {
    bool Ok = false;
    int ExitCode = 1;   // when !Ok: the program ends with this code
};

// What the making or opening of each file found, in the order Misc, TestPoint, TestData.
struct TDatabaseOpening {
    bool Existed[3] = {};
    std::exception_ptr Failure[3];
    QStringList Recovered;   // what the start-up recovery did that the user is told
};

// The files' half of OpenProgramDatabases, which may run on any thread: makes the missing files
// and opens the others, each on a thread of its own, and waits for them.
TDatabaseOpening OpenDatabaseFiles(TProgramDatabases &dbs, const TDatabaseFiles &files, const QString &key,
                                   const QString &defaultUserPassword);
// The other half, on the GUI thread: what the recovery put back or kept told, the failures shown
// and the version check, as OpenProgramDatabases does them.
TDatabaseOpenResult ReportDatabases(TProgramDatabases &dbs, const TDatabaseFiles &files,
                                    const TDatabaseOpening &found, IPrompt &prompt, IProgress &progress);

// Creates each missing database (in the order Misc, TestPoint, TestData), then opens the others in
// the same order; the test database's version check runs right after it is opened. Failures are
// shown through the prompt. The default users' password is used when TestData is built.
TDatabaseOpenResult OpenProgramDatabases(TProgramDatabases &dbs, const TDatabaseFiles &files, const QString &key,
                                         const QString &defaultUserPassword, IPrompt &prompt, IProgress &progress);

// The objects while the program runs (null before the start-up and after the shut-down).
extern TDBMisc *MiscDB;
extern TDBTestPoint *TestPointDB;
extern TDBTestData *TestDataDB;

} // namespace fw
