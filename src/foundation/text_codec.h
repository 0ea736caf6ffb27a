#pragma once
// Unicode <-> GB18030/GBK. GB18030 equals GBK for every GBK character and loses nothing.

#include <QByteArray>
#include <QString>

namespace fw {

QByteArray ToGB18030(const QString &text);           // lossless
QString FromGB18030(const QByteArray &bytes);         // GBK bytes decode the same way
bool IsValidUtf8(const QByteArray &bytes);
// Strict GBK: false when a character has no GBK code (bytes then hold what could be encoded).
bool ToGbkStrict(const QString &text, QByteArray &bytes);
// For HTML pages labelled GB2312/GBK: a character outside GBK becomes "&#N;".
QByteArray ToGbkHtml(const QString &text);
// CSV and other imports: UTF-8 (with or without BOM) when valid, else GB18030.
QString DecodeUtf8OrGbk(const QByteArray &bytes);

} // namespace fw
