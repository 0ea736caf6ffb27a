#pragma once
// Writes small Excel 97-2003 workbooks (one worksheet of text and number cells) for the .xls tests
// and benchmarks: a compound file holding a "Workbook" stream of BIFF8 records. The DIMENSIONS
// record says what the caller asks, so that a file may claim more than its cells.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace fw::test {

struct TXlsCell {
    quint16 Row = 0;
    quint16 Col = 0;
    QString Text;   // a text cell unless empty
    double Number = 0;
};

namespace xls_detail {

inline void Put16(QByteArray &b, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    b.append(bytes, 2);
}
inline void Put32(QByteArray &b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}
inline void Record(QByteArray &b, quint16 type, const QByteArray &data)
{
    Put16(b, type);
    Put16(b, quint16(data.size()));
    b += data;
}
inline QByteArray Bof(quint16 kind)
{
    QByteArray d;
    Put16(d, 0x0600);   // BIFF8
    Put16(d, kind);
    Put16(d, 0x0DBB);
    Put16(d, 0x07CC);
    Put32(d, 0);
    Put32(d, 0x06);
    return d;
}
inline void Utf16(QByteArray &b, const QString &s)
{
    b.append(char(1));   // two bytes a character
    for (QChar c : s)
        Put16(b, c.unicode());
}

// The compound file around one stream named "Workbook" in regular sectors.
inline QByteArray CompoundFile(QByteArray stream)
{
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    if (stream.size() < 4096)
        stream.append(4096 - stream.size(), '\0');   // smaller streams would live in the mini stream
    const quint32 streamSize = quint32(stream.size());
    stream.append((512 - stream.size() % 512) % 512, '\0');
    const quint32 sectors = quint32(stream.size() / 512);
    quint32 fats = 1;
    while (sectors + 1 + fats > fats * 128)
        ++fats;
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    Put16(header, 0x003E);
    Put16(header, 3);
    Put16(header, 0xFFFE);
    Put16(header, 9);
    Put16(header, 6);
    header.append(6, '\0');
    Put32(header, 0);
    Put32(header, fats);
    Put32(header, sectors);   // the directory follows the stream
    Put32(header, 0);
    Put32(header, 4096);
    Put32(header, kEnd);
    Put32(header, 0);
    Put32(header, kEnd);
    Put32(header, 0);
    for (quint32 i = 0; i < 109; ++i)
        Put32(header, i < fats ? sectors + 1 + i : kFree);

    QByteArray dir;
    const auto entry = [&dir](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar c : name)
            Put16(e, c.unicode());
        e.append(64 - e.size(), '\0');
        Put16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1));
        Put32(e, 0xFFFFFFFF);
        Put32(e, 0xFFFFFFFF);
        Put32(e, child);
        e.append(16 + 4 + 16, '\0');
        Put32(e, start);
        Put32(e, size);
        Put32(e, 0);
        dir += e;
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize);
    entry({}, 0, 0xFFFFFFFF, 0, 0);
    entry({}, 0, 0xFFFFFFFF, 0, 0);

    QByteArray fat;
    for (quint32 i = 0; i < sectors; ++i)
        Put32(fat, i + 1 < sectors ? i + 1 : kEnd);
    Put32(fat, kEnd);
    for (quint32 i = 0; i < fats; ++i)
        Put32(fat, kFatSector);
    while (fat.size() < qsizetype(fats) * 512)
        Put32(fat, kFree);
    return header + stream + dir + fat;
}

} // namespace xls_detail

// A workbook of one worksheet "Sheet1" whose DIMENSIONS record says dimRows rows and dimCols
// columns (one past the last of each).
inline QByteArray XlsWorkbook(const std::vector<TXlsCell> &cells, quint32 dimRows, quint16 dimCols)
{
    using namespace xls_detail;
    QByteArray globals;
    Record(globals, 0x0809, Bof(0x0005));
    QByteArray codepage;
    Put16(codepage, 1200);
    Record(globals, 0x0042, codepage);
    const QString name = QStringLiteral("Sheet1");
    QByteArray sheetEntry;
    Put32(sheetEntry, 0);   // where the worksheet starts, set below
    sheetEntry.append(char(0));
    sheetEntry.append(char(0));
    sheetEntry.append(char(name.size()));
    sheetEntry.append(char(0));
    sheetEntry += name.toLatin1();
    const qsizetype entryAt = globals.size() + 4;
    Record(globals, 0x0085, sheetEntry);
    Record(globals, 0x000A, {});
    qToLittleEndian(quint32(globals.size()), globals.data() + entryAt);

    QByteArray sheet;
    Record(sheet, 0x0809, Bof(0x0010));
    QByteArray dims;
    Put32(dims, 0);
    Put32(dims, dimRows);
    Put16(dims, 0);
    Put16(dims, dimCols);
    Put16(dims, 0);
    Record(sheet, 0x0200, dims);
    for (const TXlsCell &c : cells) {
        QByteArray d;
        Put16(d, c.Row);
        Put16(d, c.Col);
        Put16(d, 0);
        if (c.Text.isEmpty()) {
            char bits[8];
            std::memcpy(bits, &c.Number, 8);
            d.append(bits, 8);
            Record(sheet, 0x0203, d);
        } else {
            Put16(d, quint16(c.Text.size()));
            Utf16(d, c.Text);
            Record(sheet, 0x0204, d);
        }
    }
    Record(sheet, 0x000A, {});
    return CompoundFile(globals + sheet);
}

} // namespace fw::test
