#pragma once
// Small file helpers shared by the sheet's readers and writers.

#include <QByteArray>
#include <QString>

namespace fw {

// Files and archive entries larger than this are refused.
inline constexpr qint64 kMaxInputBytes = qint64(256) * 1024 * 1024;

// Stores the message when error is not null; returns false, so a failure reads `return SetError(...)`.
bool SetError(QString *error, const QString &message);

// Reads a whole file of at most kMaxInputBytes.
bool ReadWholeFile(const QString &path, QByteArray &bytes, QString *error);

// Writes through a temporary file in the same folder and an atomic rename.
bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString *error);

} // namespace fw
