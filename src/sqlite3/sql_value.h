#pragma once
// A value bound to a statement parameter: NULL, text (held as UTF-8), 64-bit integer or double.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

class TSqlValue {
public:
    enum class TKind { Null, Text, Integer, Float };

    TSqlValue() = default;
    TSqlValue(std::nullptr_t) {}
    TSqlValue(const QString &text) : FKind(TKind::Text), FText(text.toUtf8()) {}
    TSqlValue(const char *utf8) : FKind(utf8 ? TKind::Text : TKind::Null), FText(utf8) {}
    TSqlValue(int v) : FKind(TKind::Integer), FInt(v) {}
    TSqlValue(long v) : FKind(TKind::Integer), FInt(v) {}
    TSqlValue(long long v) : FKind(TKind::Integer), FInt(v) {}
    TSqlValue(double v) : FKind(TKind::Float), FFloat(v) {}
    TSqlValue(bool) = delete;  // keeps pointers from turning into integers by accident

    // Text given as its UTF-8 bytes, bound unchanged.
    static TSqlValue Utf8(const QByteArray &bytes)
    {
        TSqlValue v;
        v.FKind = TKind::Text;
        v.FText = bytes;
        return v;
    }

    TKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TKind::Null; }
    const QByteArray &Text() const { return FText; }
    std::int64_t Integer() const { return FInt; }
    double Float() const { return FFloat; }

private:
    TKind FKind = TKind::Null;
    QByteArray FText;
    std::int64_t FInt = 0;
    double FFloat = 0;
};

using TSqlParams = std::vector<TSqlValue>;

} // namespace fw
