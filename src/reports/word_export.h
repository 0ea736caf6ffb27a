#pragma once
// Writes one report into a copy of a .docx template: the template is read and checked, filled
// in memory, and written to "Temp.docx" (else "Temp(1).docx" ... "Temp(99).docx", a name being
// taken while an office program's lock file lies beside it) in the user's output folder, then
// opened in the desktop's program for .docx files. Nothing here starts or ends a process.

#include "foundation/matrix.h"
#include "reports/docx_document.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <stdexcept>
#include <vector>

namespace fw {


class EFileNotExists : public std::runtime_error {
public:
    explicit EFileNotExists(const QString &path)
        : std::runtime_error(QStringLiteral("文件 %1 不存在").arg(path).toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

class ENoActiveDocument : public std::runtime_error {
public:
    ENoActiveDocument() : std::runtime_error(QStringLiteral("文档不存在").toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

enum class TConnectTo { ctNewWord };

class TWordExport {
public:
    // What the component needs from its surroundings.
    struct TServices {
        std::function<QString(QString *error)> OutputFolder;   // the folder reports go to
        std::function<bool(const QUrl &)> OpenUrl;             // the desktop's opener; tells its own failures
        std::function<QString()> ReportAuthor;                 // the configured writer, may be empty
        std::function<QString()> AccountName;                  // the account's full name, may be empty
    };

    explicit TWordExport(TServices services);

    bool WordVisible = true;
    TConnectTo ConnectTo = TConnectTo::ctNewWord;
    QString Filename;
    QString UserName;
    bool DocumentOpen() const { return FDocumentOpen; }
    // The file that ShowResult wrote last (empty before).
    QString ResultPath() const { return FResultPath; }

    int GetWordVersion();
    // No registry to probe: the writer is always there.
    int DetectWordVersion() const { return 1; }
    void Reset();
    // Reads the template and picks the copy's name; raises EFileNotExists, or EWordOperation with
    // the reader's message for a damaged file or with the naming/folder message.
    void OpenTemplate(const QString &fileName);
    void ReplaceFirst(const QString &placeholder, const QString &value);
    void ReplaceAll(const QString &placeholder, const QString &value);
    void ReplaceAll(const QString &placeholder, double value);
    void InsertTable(const QString &placeholder, const MatrxS2 &cells, const std::vector<float> &widths, int alignment,
                     int insideLineStyle, int outsideLineStyle);
    // The picture (PNG bytes, its size in pixels) in place of the placeholder.
    void PasteAt(const QString &placeholder, const QByteArray &png, int widthPx, int heightPx);
    // Moves the selection onto the first occurrence (its table row); stays at the start when absent.
    void FindText(const QString &placeholder);
    void GotoStart();
    // Inserts rows below the selection's row; the selection moves onto the last one inserted.
    void InsertRowsBelow(int count);
    void SetCellText(int table, int row, int column, const QString &text);
    void MergeCells(int table, int row1, int col1, int row2, int col2);
    int TableCount() const;
    // Writes the report; with WordVisible it is opened.
    void ShowResult();
    // Drops the document (nothing more is written); always clears DocumentOpen.
    void CloseWord(bool quit, bool saveChanges);
    void ShowActiveDocument();

    TDocxDocument &Document() { return FDoc; }

    // The copy's name in folder: "Temp.docx", else the first "Temp(n).docx" (n = 1..99) without a
    // lock file beside it; empty with the message in error when all are taken.
    static QString PickCopyName(const QString &folder, QString *error);

private:
    TDocxDocument &Doc();

    TServices FServices;
    TDocxDocument FDoc;
    bool FDocumentOpen = false;
    int FWordVersion = 0;
    QString FCopyPath;
    QString FResultPath;
    int FSelTable = 0;   // the selection's table and row; 0: at the document's start
    int FSelRow = 0;
};

} // namespace fw
