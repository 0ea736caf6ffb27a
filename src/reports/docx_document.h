#pragma once
// A .docx document opened for filling: its main part is found through the package relationship
// "officeDocument". Searches run over the main text (the body's paragraphs and table cells, nested
// ones included; not headers, footers, footnotes, text boxes, deleted text or field codes), across
// runs: a placeholder split over runs matches, a tab, break or picture ends a match, and text
// that a value brought in is never searched again. Elements written follow the schema's child
// order, so Word and LibreOffice open the result without a repair.

#include "foundation/matrix.h"
#include "sheet/ooxml_package.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fw {

// A step that the document cannot carry out (no such table, row or cell); the message names it.
class EWordOperation : public std::runtime_error {
public:
    explicit EWordOperation(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

class TDocxDocument {
public:
    TDocxDocument();
    ~TDocxDocument();
    TDocxDocument(const TDocxDocument &) = delete;
    TDocxDocument &operator=(const TDocxDocument &) = delete;

    // Reads the package and parses its main part; fails with the package reader's message.
    bool Load(const QString &path, QString *error);
    bool Loaded() const;
    // Writes the document (new media parts, relationships and content types included).
    bool Save(const QString &path, QString *error);
    // The main part as it would be saved (the original bytes while nothing changed).
    QByteArray MainXml() const;

    bool Contains(const QString &text) const;
    // Replaces the first (or every) occurrence; returns the number replaced.
    int ReplaceFirst(const QString &text, const QString &value);
    int ReplaceAll(const QString &text, const QString &value);
    // Replaces the first occurrence by a table: widths in points (0: a share of the width left),
    // line styles 0 none / 1 single / 2 dotted, alignment 0 left / 1 centred. False when absent.
    bool InsertTable(const QString &text, const MatrxS2 &cells, const std::vector<float> &widths, int alignment,
                     int insideLineStyle, int outsideLineStyle);
    // Replaces the first occurrence by an inline PNG picture shown at 96 dpi, scaled down to the
    // text width when wider. False when absent (and no part is added).
    bool InsertPicture(const QString &text, const QByteArray &png, int widthPx, int heightPx);

    // Top-level tables of the body, counted from 1; rows, cells counted from 1.
    int TableCount() const;
    void SetCellText(int table, int row, int column, const QString &text);
    // Inserts count empty rows below row `row` of `table` copying its layout; returns the row
    // number of the last row inserted.
    int InsertRowsBelow(int table, int row, int count);
    // Merges the rectangle of cells (row1, col1)-(row2, col2) into one; raises when the rectangle
    // cuts a cell.
    void MergeCells(int table, int row1, int col1, int row2, int col2);

    // The (table, row) holding the first occurrence of text; false when it is absent or not in a
    // top-level table.
    bool FindRow(const QString &text, int &table, int &row) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

} // namespace fw
