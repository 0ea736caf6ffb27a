#include "shell/database_setup.h"

#include "foundation/log.h"
#include "foundation/prompt.h"
#include "storage/database_files.h"
#include "storage/misc_db.h"
#include "storage/test_data_db.h"
#include "storage/test_point_db.h"

#include <QFileInfo>

namespace fw {

TDBMisc *MiscDB = nullptr;
TDBTestPoint *TestPointDB = nullptr;
TDBTestData *TestDataDB = nullptr;

TProgramDatabases::TProgramDatabases() = default;

TProgramDatabases::~TProgramDatabases()
{
    TestDataDB = nullptr;
    TestPointDB = nullptr;
    MiscDB = nullptr;
    TestData.reset();
    TestPoint.reset();
    Misc.reset();
}

namespace {

int VersionCheckExitCode(TVersionCheck result)
{
    switch (result) {
    case TVersionCheck::Upgraded:
    case TVersionCheck::Regenerated:
    case TVersionCheck::Declined:
        return 0;   // ended as the user chose; the next start goes on
    default:
        return 1;
    }
}

} // namespace

TDatabaseOpenResult OpenProgramDatabases(TProgramDatabases &dbs, const TDatabaseFiles &files, const QString &key,
                                         const QString &defaultUserPassword, IPrompt &prompt, IProgress &progress)
{
    // What a kill during a restore, clear or backup left behind, before the file is looked at.
    RecoverTestDatabase(files.TestData, key);
    struct TStep {
        const QString &File;
        std::function<void()> Open;
        bool Existed;
    };
    TStep steps[] = {
        {files.Misc, [&] { dbs.Misc = TDBMisc::OpenOrCreate(files.Misc, key); }, QFileInfo::exists(files.Misc)},
        {files.TestPoint, [&] { dbs.TestPoint = TDBTestPoint::OpenOrCreate(files.TestPoint, key); },
         QFileInfo::exists(files.TestPoint)},
        {files.TestData, [&] { dbs.TestData = TDBTestData::OpenOrCreate(files.TestData, key, defaultUserPassword); },
         QFileInfo::exists(files.TestData)},
    };
    // Missing files first, then the existing ones, each group in the order above.
    for (const bool existing : {false, true}) {
        for (TStep &step : steps) {
            if (step.Existed != existing)
                continue;
            try {
                step.Open();
            } catch (const std::exception &e) {
                if (existing) {
                    const QString reason = QString::fromUtf8(e.what());
                    WriteToLog(InvalidDatabaseText(step.File) + reason);
                    prompt.Error(InvalidDatabaseText(step.File) + QLatin1Char('\n') + reason);
                } else {
                    const QString message = QString::fromUtf8(e.what());
                    WriteToLog(message);
                    prompt.Error(message);
                }
                return {false, 1};
            }
            if (existing && &step.File == &files.TestData) {
                const TVersionCheck check = dbs.TestData->CheckVersion(prompt, progress);
                if (EndsProgram(check))
                    return {false, VersionCheckExitCode(check)};
            }
        }
    }
    MiscDB = dbs.Misc.get();
    TestPointDB = dbs.TestPoint.get();
    TestDataDB = dbs.TestData.get();
    return {true, 0};
}

} // namespace fw
