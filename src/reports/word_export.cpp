/*
 * TWordExport edits one report in memory and writes it as a numbered copy. Reset sets the defaults
 * and the writer's name. OpenTemplate loads the template into FDoc, picks the copy's path and
 * marks the document open. Every edit goes through Doc(), which throws ENoActiveDocument until
 * then. ShowResult saves to the copy and opens it, and CloseWord only drops the open flag.
 * FSelTable and FSelRow form a selection that FindText sets and InsertRowsBelow uses. Table,
 * picture and save calls reset it to the start, so FindText must come directly before
 * InsertRowsBelow. Failures are thrown, not returned.
 */
#include "reports/word_export.h"

#include "foundation/number_format.h"

#include <QDir>
#include <QFileInfo>

namespace fw {

namespace {

bool Locked(const QString &folder, const QString &name)
{
    // Example: for "Temp.docx" the lock file looked for is "<folder>/.~lock.Temp.docx#". Only that
    // file is checked, not the report itself.
    return QFileInfo::exists(folder + QStringLiteral("/.~lock.") + name + QLatin1Char('#'));
}

} // namespace

TWordExport::TWordExport(TServices services) : FServices(std::move(services)) {}

int TWordExport::GetWordVersion()
{
    // DetectWordVersion always gives 1, so the cached value becomes 1 after the first call.
    FWordVersion = DetectWordVersion();
    return FWordVersion;
}

void TWordExport::Reset()
{
    WordVisible = true;
    ConnectTo = TConnectTo::ctNewWord;
    Filename.clear();
    // A trimmed author wins. Otherwise the account name is used, or an empty name when neither
    // service is set.
    const QString author = FServices.ReportAuthor ? FServices.ReportAuthor().trimmed() : QString();
    UserName = !author.isEmpty() ? author : (FServices.AccountName ? FServices.AccountName() : QString());
}

QString TWordExport::PickCopyName(const QString &folder, QString *error)
{
    // An existing but unlocked copy is reused under the same name.
    if (!Locked(folder, QStringLiteral("Temp.docx")))
        return QDir(folder).filePath(QStringLiteral("Temp.docx"));
    for (int n = 1; n <= 99; ++n) {
        const QString name = QStringLiteral("Temp(%1).docx").arg(n);
        if (!Locked(folder, name))
            return QDir(folder).filePath(name);
    }
    if (error)
        *error = QStringLiteral("报告文件 Temp(1).docx 至 Temp(99).docx 都在使用中，请先关闭已打开的报告。");
    return {};
}

void TWordExport::OpenTemplate(const QString &fileName)
{
    // A second open while one is open keeps the first document and its copy path.
    if (FDocumentOpen)
        return;
    // The template is checked and read before the folder is asked for, so a missing template
    // throws first. DocumentOpen stays false after any throw here.
    if (!QFileInfo(fileName).isFile())
        throw EFileNotExists(fileName);
    QString error;
    if (!FDoc.Load(fileName, &error))
        throw EWordOperation(error);
    const QString folder = FServices.OutputFolder ? FServices.OutputFolder(&error) : QString();
    if (folder.isEmpty())
        throw EWordOperation(error);
    const QString copy = PickCopyName(folder, &error);
    if (copy.isEmpty())
        throw EWordOperation(error);
    FCopyPath = copy;
    FSelTable = FSelRow = 0;
    FDocumentOpen = true;
}

TDocxDocument &TWordExport::Doc()
{
    if (!FDocumentOpen)
        throw ENoActiveDocument();
    return FDoc;
}

void TWordExport::ReplaceFirst(const QString &placeholder, const QString &value) { Doc().ReplaceFirst(placeholder, value); }
void TWordExport::ReplaceAll(const QString &placeholder, const QString &value) { Doc().ReplaceAll(placeholder, value); }
void TWordExport::ReplaceAll(const QString &placeholder, double value) { Doc().ReplaceAll(placeholder, FormatGeneral(value)); }

void TWordExport::InsertTable(const QString &placeholder, const MatrxS2 &cells, const std::vector<float> &widths,
                              int alignment, int insideLineStyle, int outsideLineStyle)
{
    // Resets the selection, so an InsertRowsBelow after this needs a new FindText.
    GotoStart();
    Doc().InsertTable(placeholder, cells, widths, alignment, insideLineStyle, outsideLineStyle);
}

void TWordExport::PasteAt(const QString &placeholder, const QByteArray &png, int widthPx, int heightPx)
{
    GotoStart();
    Doc().InsertPicture(placeholder, png, widthPx, heightPx);
}

void TWordExport::FindText(const QString &placeholder)
{
    GotoStart();
    int table = 0, row = 0;
    // When the text is absent the selection stays at table 0, and InsertRowsBelow then throws.
    if (Doc().FindRow(placeholder, table, row)) {
        FSelTable = table;
        FSelRow = row;
    }
}

void TWordExport::GotoStart() { FSelTable = FSelRow = 0; }

void TWordExport::InsertRowsBelow(int count)
{
    if (FSelTable == 0)
        throw EWordOperation(QStringLiteral("插入行的位置不在表格中"));
    // The selection follows onto the row the document returns, so a further insert goes below it.
    FSelRow = Doc().InsertRowsBelow(FSelTable, FSelRow, count);
}

void TWordExport::SetCellText(int table, int row, int column, const QString &text)
{
    Doc().SetCellText(table, row, column, text);
}

void TWordExport::MergeCells(int table, int row1, int col1, int row2, int col2)
{
    Doc().MergeCells(table, row1, col1, row2, col2);
}

// Reads FDoc directly, so it works without an open document.
int TWordExport::TableCount() const { return FDoc.TableCount(); }

void TWordExport::ShowResult()
{
    GotoStart();
    QString error;
    // Doc() throws when nothing is open. FResultPath is set only after a successful save. The
    // opener's result is not checked.
    if (!Doc().Save(FCopyPath, &error))
        throw EWordOperation(error);
    FResultPath = FCopyPath;
    // The opener tells the user itself when nothing opens the report.
    if (WordVisible && FServices.OpenUrl)
        FServices.OpenUrl(QUrl::fromLocalFile(FResultPath));
}

void TWordExport::CloseWord(bool /*quit*/, bool /*saveChanges*/)
{
    // FResultPath is kept, so ShowActiveDocument can open the last written report after closing.
    FDocumentOpen = false;
    FSelTable = FSelRow = 0;
}

void TWordExport::ShowActiveDocument()
{
    // The file written last must still exist.
    if (FResultPath.isEmpty() || !QFileInfo::exists(FResultPath))
        throw ENoActiveDocument();
    WordVisible = true;
    if (FServices.OpenUrl)
        FServices.OpenUrl(QUrl::fromLocalFile(FResultPath));
}

} // namespace fw
