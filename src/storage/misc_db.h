#pragma once
// Misc.db: the web service's page templates (table WebPage), written once when the file is built.

#include "storage/sqlite_database.h"

namespace fw {

class TDBMisc : public TSqliteDataBase {
public:
    static inline const QString kFileName = QStringLiteral("Misc.db");
    static inline const QString kLockName = QStringLiteral("MutexMisc");

    TDBMisc(const QString &fileName, const QString &password);
    static std::unique_ptr<TDBMisc> OpenOrCreate(const QString &fileName, const QString &password,
                                                 const TFileMade &made = {});

    // The nine template files, in row order, with the date of each row.
    struct TPage {
        const char *FileName;
        const char *Date;
    };
    static const std::vector<TPage> &Pages();
    // The built-in content of a template (":/web/pages/<file>"); false when it is missing.
    static bool PageContent(const QString &fileName, QByteArray &content);

    bool CreateDatabase();
};

} // namespace fw
