#pragma once
// The test database TestData.db: the archive of saved tests (schema 7.0), its default users, the
// version check with the 3.0 and 6.0 upgrades and the regeneration of an unknown version.

#include "storage/sqlite_database.h"

#include <future>
#include <vector>

namespace fw {

class IPrompt;
class IProgress;

// What the version check did; the start-up ends the program when EndsProgram says so.
enum class TVersionCheck {
    Current,         // 7.0: go on
    UpgradeFailed,   // rolled back and shown: go on with the old database
    Upgraded,        // 3.0/6.0 upgraded to 7.0
    Regenerated,     // unknown version: moved to TestData.bak and built anew
    Declined,        // the user answered No
    Locked,          // the file could not be moved away
    Failed           // the version could not be read, or building the new file failed (shown)
};
bool EndsProgram(TVersionCheck result);

class TDBTestData : public TSqliteDataBase {
public:
    static inline const QString kFileName = QStringLiteral("TestData.db");
    static inline const QString kLockName = QStringLiteral("MutexTestData");
    static inline const QString kDefaultUserPassword = QStringLiteral("947");

    // The default users' password hashes, already begun (three, or none).
    using THashes = std::vector<std::future<QString>>;

    TDBTestData(const QString &fileName, const QString &password,
                const QString &defaultUserPassword = kDefaultUserPassword, THashes hashes = {});
    // Opens the file, building schema and rows when it was missing (see TSqliteDataBase).
    static std::unique_ptr<TDBTestData> OpenOrCreate(const QString &fileName, const QString &password,
                                                     const QString &defaultUserPassword = kDefaultUserPassword,
                                                     const TFileMade &made = {});

    static QString UserTableSQL();
    static QString ExamGroupTableSQL();
    // The CREATE texts of the nine tables, in creation order.
    static QStringList TableSQL();
    QString DefaultUserPassword() const { return FDefaultUserPassword; }

    // Writes the schema and the rows of a new file; false when either transaction failed.
    bool CreateDatabase();
    TVersionCheck CheckVersion(IPrompt &prompt, IProgress &progress);
    // Empties every table and writes the version row again, in one transaction.
    bool ClearTables() override;

private:
    static std::vector<std::pair<const char *, QString>> Tables();
    TVersionCheck Upgrade(const QString &version, IPrompt &prompt);
    TVersionCheck Regenerate(IPrompt &prompt, IProgress &progress);
    // The three default users (guest, user, super), with hashed passwords.
    void DefaultUsers(QStringList &lines, std::vector<TSqlParams> &params);

    QString FDefaultUserPassword;
    THashes FDefaultHashes;   // taken by the first DefaultUsers
};

} // namespace fw
