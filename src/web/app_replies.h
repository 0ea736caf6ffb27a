#pragma once
// The phone app's replies go out as GBK; a character outside GBK becomes a JSON escape.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

namespace fw {

// GBK bytes of a text; each character GBK lacks goes to missing (its UTF-16 units).
QByteArray ToGbkOr(const QString &text, const std::function<void(QStringView, QByteArray &)> &missing);
// GBK bytes of a JSON text; a character GBK lacks becomes \uXXXX (two for a surrogate pair).
QByteArray ToGbkJson(const QString &text);

} // namespace fw
