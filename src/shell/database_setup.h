#pragma once
// Creating and opening the program's three databases at start-up.

#include <QString>

namespace fw {

class IPrompt;
class IProgress;

struct TDatabaseFiles {
    QString Misc;
    QString TestPoint;
    QString TestData;
};

// The three database objects, owned by the data module.
struct TProgramDatabases {
    ~TProgramDatabases();
};

struct TDatabaseOpenResult {
    bool Ok = false;
    int ExitCode = 1;   // when !Ok: the program ends with this code
};

// Creates each missing database (in the order Misc, TestPoint, TestData), then opens the others in
// the same order; the test database's version check runs right after it is opened. Failures are
// shown through the prompt.
TDatabaseOpenResult OpenProgramDatabases(TProgramDatabases &dbs, const TDatabaseFiles &files,
                                         const QString &key, IPrompt &prompt, IProgress &progress);

} // namespace fw
