#pragma once
// Qt's PDF engine writes each embedded font's ToUnicode map from the font's character map: every
// glyph is named by the lowest code that the font maps to it, whatever was printed with it. The CJK
// faces give an ideograph's glyph to its radical forms as well (黄 U+9EC4 and ⻩ U+2EE9, 文 and ⽂),
// and the space's glyph to the tab, so a PDF's text reads ⻩ where 黄 was printed.

#include <QList>
#include <QRawFont>
#include <QString>

class QAbstractItemModel;

namespace fw {

// The faces and the characters a document was printed with.
struct TPrintedText {
    QList<QRawFont> Faces;   // fallback faces included
    QString Characters;      // each printed character once
};

// What the cells of a model print: their display texts, in their fonts (the application font
// where a cell names none).
TPrintedText PrintedTextOf(const QAbstractItemModel *model);

// Gives every glyph of each embedded font of a PDF file written by Qt the code of the printed
// character that the font maps to that glyph, where the code Qt chose was not printed. False when
// the file cannot be read or written or is not laid out as Qt writes it.
bool NamePdfGlyphsByPrintedText(const QString &pdfFile, const TPrintedText &printed);

} // namespace fw
