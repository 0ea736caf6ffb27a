#pragma once
// Request texts decoded as the browsers of the service send them: "%XX" escapes are GBK bytes,
// "%uXXXX" escapes (the script's escape()) are UTF-16 code units, "+" is a blank in parameters.
// Malformed escapes stay as they are written; NUL characters and lone surrogates never come out.

#include <QList>
#include <QPair>
#include <QString>
#include <string_view>

namespace fw {

// Decodes one URL-encoded text. Plain bytes and "%XX" bytes are read as GBK.
QString DecodeGbkUrlText(std::string_view raw, bool plusIsBlank);

// The request document (path part of the target, without the query): bytes that form valid UTF-8
// are read as UTF-8 (what browsers send for paths), else as GBK.
QString DecodeRequestPath(std::string_view rawPath);

// Parameters of a query string or a form-encoded body, in order, names compared without regard to case.
class TRequestParams {
public:
    void AddEncoded(std::string_view text);
    bool Has(const QString &name) const;
    QString Value(const QString &name) const;              // the first value, or empty
    int IntValue(const QString &name, int def) const;      // def when missing or not a whole number
    int Count() const { return int(items_.size()); }

private:
    QList<QPair<QString, QString>> items_;
};

} // namespace fw
