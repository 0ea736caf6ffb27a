#pragma once

#include <QString>

namespace fw {

// Deletes every file of folder whose name matches mask (wildcards; "*.*" means every file).
// A symbolic link is removed as a link, never followed; folders and files that cannot be deleted
// are passed over. Returns the number deleted.
int DeleteFiles(const QString &folder, const QString &mask);

// The folder of the user's own output files (exported workbooks, filled reports): "fenwick-" and
// the user id in the system's temporary folder ($TMPDIR, else /tmp). Created with mode 0700; an
// existing one is used only when it is a real folder (not a link) owned by the user, and is given
// mode 0700 again. Returns the path with a trailing "/", or "" with the reason in error.
QString UserOutputFolder(QString *error = nullptr);

} // namespace fw

namespace fw {

// A private folder of the user's own, made 0700 when missing; an existing one that is a link, not
// a folder, not the user's, or open to group or others is refused and error says so.
bool EnsurePrivateFolder(const QString &folder, QString *error);

// The account's full name: the GECOS field up to its first comma, trimmed; empty when unknown.
QString AccountFullName();

// A helper program of ours: the one named name beside the running program's binary, else the one
// in ../libexec/fenwick/ from it (the installed layout), when it is there and executable. When
// neither is, the installed layout's path, which then fails to start and is named in the message.
QString HelperProgram(const QString &name);
// The same rule for a program in programFolder.
QString HelperProgramIn(const QString &programFolder, const QString &name);
// Makes HelperProgram look in folder as if the running program were there: for programs that are
// built away from the helpers (the tests).
void UseHelpersOf(const QString &folder);

} // namespace fw
