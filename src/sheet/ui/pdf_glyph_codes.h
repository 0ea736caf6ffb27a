#pragma once
// Qt's PDF engine writes each embedded font's ToUnicode map from the font's character map: every
// glyph is named by the lowest code that the font maps to it, whatever was printed with it. The CJK
// faces give an ideograph's glyph to its radical forms as well (黄 U+9EC4 and ⻩ U+2EE9, 文 and ⽂),
// and the space's glyph to the tab, so a PDF's text reads ⻩ where 黄 was printed; a glyph reached
// only by a code past U+FFFF, or no glyph at all, reads as nothing.

#include <QList>
#include <QPaintDevice>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QAbstractItemModel;

namespace fw {

// The faces and the characters a document was printed with.
struct TPrintedText {
    QList<QRawFont> Faces;   // fallback faces included
    QString Characters;      // each printed character once
    // Per page, the text of each run the painter handed to the PDF engine, in order (see
    // TTextRunRecorder); empty when unknown.
    QList<QStringList> PageRuns;
};

// A device that paints nothing and records the text of each run drawn on it, as the PDF engine
// receives them: one run for each text block the engine writes (runs wholly clipped away are left
// out, as the engine leaves them out).
class TTextRunRecorder final : public QPaintDevice {
public:
    TTextRunRecorder();
    ~TTextRunRecorder() override;
    QPaintEngine *paintEngine() const override;
    // The runs drawn since the last call, taken out.
    QStringList TakeRuns();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    struct TEngine;
    std::unique_ptr<TEngine> m_engine;
};

// What the cells of a model print: their display texts, in their fonts (the application font
// where a cell names none).
TPrintedText PrintedTextOf(const QAbstractItemModel *model);

// Gives every glyph of each embedded font of a PDF written by Qt the code of the printed character
// that the font maps to that glyph, where the code Qt chose was not printed; a glyph the map leaves
// out gets the one character printed with it (known from the page runs). A run whose glyphs still
// read otherwise than it was printed (two characters sharing a glyph, a character without a glyph)
// is marked with its printed text as its actual text. Returns the rewritten file, the input itself
// when nothing needs changing, or nothing (why says what) when the bytes are not laid out as Qt
// writes them. Holds for any bytes.
std::optional<QByteArray> NamePdfGlyphs(const QByteArray &pdf, const TPrintedText &printed, QString *why = nullptr);

// The same for a file, rewritten in place; false (why set) when it cannot be read or written or is
// not laid out as Qt writes it, the file then left as it was.
bool NamePdfGlyphsByPrintedText(const QString &pdfFile, const TPrintedText &printed, QString *why = nullptr);

} // namespace fw
