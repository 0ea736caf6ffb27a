#pragma once
// The data folder (`AppFolder`): $FENWICK_HOME when set, else the standard application data folder.
// The files the program ships live in a read-only folder of the build or the installation and are
// copied into the data folder when missing, never over an existing file or link.

#include <QString>
#include <QStringList>

namespace fw {

// The data folder with a trailing "/". Does not create it.
QString ResolveAppFolder();
// Makes the data folder ready: from now on what the program creates in it is private (folders
// 0700, files 0600); it and its sub-folders Data/Database, Data/Plugin, Data/Template, Log and Web
// are made where missing. False when it cannot be used: it or a sub-folder cannot be made, it
// belongs to another account or cannot be written; reason then says which and why.
bool MakeAppFolders(const QString &appFolder, QString *reason = nullptr);
// Takes the rights of others from the data folder, its folders and the user's files there (as an
// earlier version left them); one log line names what was changed.
void MakeAppFolderPrivate(const QString &appFolder);
// What the start says when the data folder cannot be used.
QString DataFolderErrorText(const QString &appFolder, const QString &reason);
// The databases' folder under the data folder, with a trailing "/": where backups start.
QString DatabaseFolder(const QString &appFolder);
// The user manual, shipped at the top of the shipped-files folder and opened from the data folder.
inline constexpr char16_t ManualFileName[] = u"使用手册.docx";

// The folders the shipped files are looked for in: $FENWICK_SHARE alone when set, else
// <program folder>/../share/fenwick (the install; the build links its own there).
QStringList ShareFolderCandidates(const QString &programFolder);
// The shipped-files folder: the first candidate that is a folder ($FENWICK_SHARE as it is); empty
// when none exists.
QString ResolveShareFolder(const QString &programFolder);
// What the program needs of the shipped files (web files, report templates, the manual) and finds
// neither in shareFolder nor already in the data folder; names relative to either.
QStringList MissingShippedFiles(const QString &shareFolder, const QString &appFolder);
// The start-up's one message about them, naming the folders looked in and what is missing.
QString MissingShippedFilesMessage(const QStringList &searched, const QStringList &missing);
// Copies every file under shareFolder to the same place under appFolder when it is missing there.
// Returns the files that could not be copied.
QStringList CopyShippedFiles(const QString &shareFolder, const QString &appFolder);

} // namespace fw
