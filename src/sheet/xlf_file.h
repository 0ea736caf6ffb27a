#pragma once
// The ".xlf" sheet file: UTF-8 JSON {"format": "fenwick-sheet", "version": 2, ...} holding every
// property of a TSheet. Loading checks everything first and replaces the sheet only when the whole
// file is sound; a file that is not ours or declares impossible sizes or spans is refused.
// Version 2 keeps the distinct formats once in "styles" and each cell names its entry by "st";
// version 1 files, whose cells carry their formats, are read as well.

#include "sheet/sheet.h"

#include <QByteArray>
#include <QString>

namespace fw {

inline constexpr int kXlfVersion = 2;

QByteArray SheetToXlf(const TSheet &sheet);
// false with a message in *error (the sheet untouched) when the bytes are not a sound sheet file.
bool SheetFromXlf(const QByteArray &bytes, TSheet &sheet, QString *error);

// Written through a temporary file and an atomic rename.
bool SaveXlf(const TSheet &sheet, const QString &path, QString *error);
bool LoadXlf(const QString &path, TSheet &sheet, QString *error);

} // namespace fw
