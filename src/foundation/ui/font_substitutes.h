#pragma once
// The Chinese face names the sheets, reports and dialogs ask for, mapped to the CJK faces installed
// here, so Latin and Chinese glyphs of a text come from one face.

#include <QString>
#include <QStringList>

namespace fw {

// The faces tried, in order, for a Chinese face name; empty for any other name.
QStringList CjkSubstitutes(const QString &family);
// Installs CjkSubstitutes as the font substitutions of every Chinese face name it knows.
void InstallFontSubstitutes();

} // namespace fw
