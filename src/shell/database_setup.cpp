#include "shell/database_setup.h"

#include "foundation/log.h"
#include "foundation/prompt.h"
#include "storage/database_files.h"
#include "storage/misc_db.h"
#include "storage/test_data_db.h"
#include "storage/test_point_db.h"

#include <QFileInfo>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

TDatabaseOpening OpenDatabaseFiles(TProgramDatabases &dbs, const TDatabaseFiles &files, const QString &key,
                                   const QString &defaultUserPassword)
{
    // What a kill during a restore, clear or backup left behind, before the file is looked at.
    TDatabaseOpening found;
    RecoverTestDatabase(files.TestData, key, &found.Recovered);
    struct TStep {
        const QString &File;
        std::function<void(const TSqliteDataBase::TFileMade &)> Open;
        std::function<void()> Close;
        bool &Existed;
        std::exception_ptr &Failure;
    };
    TStep steps[] = {
        {files.Misc, [&](const auto &made) { dbs.Misc = TDBMisc::OpenOrCreate(files.Misc, key, made); },
         [&] { dbs.Misc.reset(); }, found.Existed[0], found.Failure[0]},
        {files.TestPoint, [&](const auto &made) { dbs.TestPoint = TDBTestPoint::OpenOrCreate(files.TestPoint, key, made); },
         [&] { dbs.TestPoint.reset(); }, found.Existed[1], found.Failure[1]},
        {files.TestData,
         [&](const auto &made) { dbs.TestData = TDBTestData::OpenOrCreate(files.TestData, key, defaultUserPassword, made); },
         [&] { dbs.TestData.reset(); }, found.Existed[2], found.Failure[2]},
    };
    for (TStep &step : steps)
        step.Existed = QFileInfo::exists(step.File);
    // Every file is opened or made on a thread of its own (each key derivation takes a while).
    // The missing files still come into being in the order above: each waits for the one before
    // it to be on disk, and none is begun once one has failed.
    std::mutex lock;
    std::condition_variable changed;
    int made = 0;   // missing files on disk so far
    bool failed = false;
    auto run = [&](TStep &step, int turn) {
        if (turn >= 0) {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return made == turn || failed; });
            if (failed)
                return;
        }
        try {
            step.Open([&, turn] {
                if (turn < 0)
                    return;
                const std::lock_guard<std::mutex> held(lock);
                ++made;
                changed.notify_all();
            });
        } catch (...) {
            step.Failure = std::current_exception();
            if (turn >= 0) {
                const std::lock_guard<std::mutex> held(lock);
                failed = true;
                changed.notify_all();
            }
        }
    };
    std::vector<std::thread> openers;
    int turn = 0;
    for (TStep &step : steps)
        openers.emplace_back(run, std::ref(step), step.Existed ? -1 : turn++);
    for (std::thread &t : openers)
        t.join();
    // A failed creation ends the start: the missing files after it stay missing.
    bool gone = false;
    for (TStep &step : steps) {
        if (step.Existed)
            continue;
        if (gone) {
            step.Close();
            TSqliteDataBase::RemoveDatabaseFiles(step.File);
        }
        gone = gone || step.Failure;
    }
    return found;
}

TDatabaseOpenResult ReportDatabases(TProgramDatabases &dbs, const TDatabaseFiles &files,
                                    const TDatabaseOpening &found, IPrompt &prompt, IProgress &progress)
{
    if (!found.Recovered.isEmpty())
        prompt.Information(found.Recovered.join(QLatin1Char('\n')));
    const QString *names[] = {&files.Misc, &files.TestPoint, &files.TestData};
    // As if all had run in turn: missing files first, then the existing ones, each group in the
    // order Misc, TestPoint, TestData.
    for (const bool existing : {false, true}) {
        for (int i = 0; i < 3; ++i) {
            if (found.Existed[i] != existing)
                continue;
            const QString &file = *names[i];
            if (found.Failure[i]) {
                QString message = QStringLiteral("unknown error");
                try {
                    std::rethrow_exception(found.Failure[i]);
                } catch (const std::exception &e) {
                    message = QString::fromUtf8(e.what());
                } catch (...) {
                }
                if (existing) {
                    const QString &reason = message;
                    WriteToLog(InvalidDatabaseText(file) + reason);
                    prompt.Error(InvalidDatabaseText(file) + QLatin1Char('\n') + reason);
                } else {
                    WriteToLog(message);
                    prompt.Error(message);
                }
                return {false, 1};
            }
            if (existing && i == 2) {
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

TDatabaseOpenResult OpenProgramDatabases(TProgramDatabases &dbs, const TDatabaseFiles &files, const QString &key,
                                         const QString &defaultUserPassword, IPrompt &prompt, IProgress &progress)
{
    const TDatabaseOpening found = OpenDatabaseFiles(dbs, files, key, defaultUserPassword);
    return ReportDatabases(dbs, files, found, prompt, progress);
}

} // namespace fw
