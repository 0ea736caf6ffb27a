#pragma once

#include <QString>

namespace fw {

// Deletes every file of folder whose name matches mask (wildcards; "*.*" means every file).
// Folders and files that cannot be deleted are passed over. Returns the number deleted.
int DeleteFiles(const QString &folder, const QString &mask);

} // namespace fw

namespace fw {

// The user's own output folder QDir::tempPath() + "/fenwick-<uid>", made 0700 when missing. An
// existing one that is a link, not a folder, not the user's, or open to group or others is
// refused: the result is empty and error says so.
QString UserOutputFolder(QString *error);
// The same check for a given folder (tests use their own).
bool EnsurePrivateFolder(const QString &folder, QString *error);

// The account's full name: the GECOS field up to its first comma, trimmed; empty when unknown.
QString AccountFullName();

} // namespace fw
