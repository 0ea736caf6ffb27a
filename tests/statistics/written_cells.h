/*
 * Reads back the value cells of one worksheet from a written workbook package. It finds the
 * sheet's part through the sheet's name in xl/workbook.xml and that file's relationships, loads
 * the optional shared strings, then walks the worksheet XML, keeping each cell's reference and
 * type until its value or inline text arrives. If the package, the workbook, its relationships,
 * the named sheet or the worksheet part cannot be read, the result is an empty map.
 */
#pragma once
// The cells a written workbook holds, read straight from its package, for checks of what the
// program writes.

#include "sheet/ooxml_package.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>
#include <vector>

namespace fw::test {

// The value cells of a written workbook's worksheet by reference ("E3"): whether the cell is a
// number, and its value (shared and inline strings resolved).
struct TWrittenCell {
    bool Number = false;
    QString Value;
};
inline std::map<QString, TWrittenCell> WrittenCells(const QString &path, const QString &sheetName)
{
    std::map<QString, TWrittenCell> cells;
    TOoxmlPackage package;
    QString error;
    std::vector<TOoxmlRelationship> rels;
    QByteArray workbook, strings, worksheet;
    if (!package.Open(path, &error) || !package.Read(QStringLiteral("xl/workbook.xml"), workbook, &error)
        || !package.Relationships(QStringLiteral("xl/workbook.xml"), rels, &error))
        return cells;
    QString part;
    // A sheet element with the wanted name is matched to its part through its r:id in the
    // relationships namespace; if several matched, the last match would win.
    for (QXmlStreamReader x(workbook); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet"
            && x.attributes().value(QStringLiteral("name")) == sheetName)
            for (const TOoxmlRelationship &rel : rels)
                if (rel.Id == x.attributes().value(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"), QStringLiteral("id")))
                    part = rel.Target;
    if (part.isEmpty() || !package.Read(part, worksheet, &error))
        return cells;
    QStringList shared;
    // Shared strings are optional; each si opens an entry and every t inside it is appended, so a
    // string split into rich-text runs comes back joined.
    if (package.Read(QStringLiteral("xl/sharedStrings.xml"), strings, &error))
        for (QXmlStreamReader x(strings); !x.atEnd();) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si")
                shared << QString();
            else if (x.isStartElement() && x.name() == u"t")
                shared.last() += x.readElementText();
        }
    // The reference and type carry over from the latest c element to the v or inline t that
    // follows it.
    QString ref, type;
    for (QXmlStreamReader x(worksheet); !x.atEnd();) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"c") {
            ref = x.attributes().value(QStringLiteral("r")).toString();
            type = x.attributes().value(QStringLiteral("t")).toString();
        } else if (x.name() == u"v" || x.name() == u"t") {
            const QString v = x.readElementText();
            // A missing type or "n" counts as a number; for "s" the value is an index into the
            // shared strings (v = 3 gives the fourth entry) and an index out of range yields an
            // empty string; inline strings keep their own text with Number false.
            const bool number = type.isEmpty() || type == u"n";
            cells[ref] = {number, type == u"s" ? shared.value(v.toInt()) : v};
        }
    }
    return cells;
}

} // namespace fw::test
