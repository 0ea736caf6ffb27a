/*
 * Builds minimal .docx packages for the tests from body XML, and reads single parts back out of a
 * saved package. WriteDocx writes three parts: content types, package relationships pointing at
 * word/document.xml, and the main document. The main document wraps the body in w:body ahead of an
 * A4 section. Margins of 1800 left and right leave a text width of 8306 twips, the width the tests
 * expect for inserted tables and scaled pictures.
 */
#pragma once
// Small .docx templates built in the tests from body XML, and reading back their main part.

#include "sheet/ooxml_package.h"

#include <QByteArray>
#include <QString>

namespace fw::test {

// Only rels and xml have Default types, so saving a picture must add a png entry of its own.
inline const char *const kDocxTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

inline const char *const kDocxRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// Only the w and r prefixes are declared, so a body may use only those. The body goes before
// sectPr, which must stay the last child of w:body.
inline QByteArray DocumentXml(const QString &body)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
               "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<w:body>%1<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
               "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" "
               "w:footer=\"992\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
        .arg(body)
        .toUtf8();
}

// Writes a template whose body is `body` (paragraphs and tables in WordprocessingML).
inline bool WriteDocx(const QString &path, const QString &body, QString *error = nullptr)
{
    TOoxmlPackage package;
    package.Write(QStringLiteral("[Content_Types].xml"), kDocxTypes);
    package.Write(QStringLiteral("_rels/.rels"), kDocxRels);
    package.Write(QStringLiteral("word/document.xml"), DocumentXml(body));
    return package.Save(path, error);
}

inline QByteArray ReadPart(const QString &path, const QString &part)
{
    TOoxmlPackage package;
    QByteArray bytes;
    // A package that fails to open, or a missing part, yields an empty array rather than an error.
    if (!package.Open(path, nullptr) || !package.Read(part, bytes, nullptr))
        return {};
    return bytes;
}

} // namespace fw::test
