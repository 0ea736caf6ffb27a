// libFuzzer target: the PDF rewrite over arbitrary bytes. The first byte says how many runs each
// of two pages was painted with; the rest is the file.
#include "sheet/ui/pdf_glyph_codes.h"

#include <QFont>
#include <QGuiApplication>
#include <QRawFont>

#include <cstdint>
#include <cstdlib>

namespace {

fw::TPrintedText Printed;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    Printed.Faces = {QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC"))),
                     QRawFont::fromFont(QFont(QStringLiteral("Noto Serif CJK SC")))};
    Printed.Characters = QStringLiteral("09A文黄⻩⽂𠀋");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fw::TPrintedText printed = Printed;
    const int runs = data[0] & 7;
    printed.PageRuns = {QStringList(runs, QStringLiteral("文")), QStringList(runs, QStringLiteral("⽂𠀋"))};
    const QByteArray pdf = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString why;
    if (const std::optional<QByteArray> out = fw::NamePdfGlyphs(pdf, printed, &why))
        (void)fw::NamePdfGlyphs(*out, printed, &why);   // a rewritten file rewrites again
    return 0;
}
