#pragma once
// The table editor "表格编辑器": the modal spreadsheet window through which every view edits one of
// its sheets in place (typing, pasting, formatting, sheet files, printing, Excel and CSV).

#include "foundation/desktop_open.h"
#include "foundation/prompt.h"
#include "foundation/ui/file_folders.h"
#include "sheet/sheet.h"
#include "sheet/ui/editor_dialogs.h"
#include "sheet/ui/sheet_model.h"

#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QPrintPreviewWidget;
class QStackedWidget;
class QToolButton;

namespace fw {

class TEditorGrid;
class TEditorMenuStyle;
class TZoomDelegate;
struct TPrintSheet;

// Where the editor gets its progress window for imports and exports; the main window sets it at
// start. Without one the editor uses a plain progress window of its own.
using TProgressFactory = std::function<std::unique_ptr<IProgress>(QWidget *editor)>;
void SetEditorProgressFactory(TProgressFactory factory);

// Opens the editor modally over the sheet at the given screen rectangle; the sheet is edited in
// place. textFormat "@" makes the Excel exports format text cells as text.
void EditSheet(TSheet *sheet, int left, int top, int width, int height, const QString &textFormat = {});

enum class TEnterDirection { Right, Down, Left, Up, Automatic };

class TXLSheetDesigner final : public QMainWindow {
    Q_OBJECT
public:
    // dialogs: how the editor asks the user (nullptr: the plain system dialogs).
    explicit TXLSheetDesigner(TSheet *sheet, std::shared_ptr<TEditorDialogs> dialogs = nullptr);
    ~TXLSheetDesigner() override;

    void SetTextFormat(const QString &format) { m_textFormat = format; }
    QString TextFormat() const { return m_textFormat; }
    // Shows the window modally and returns when it closes.
    void ShowModal();

    TSheet *Sheet() const { return m_sheet; }
    TEditorGrid *Grid() const { return m_grid; }
    QAction *Action(const QString &objectName) const;
    bool Busy() const { return m_busy; }
    bool PreviewShown() const;
    QPrintPreviewWidget *Preview() const { return m_preview; }
    QString StatusText(int panel) const;   // panels 0..3

    // Makes a cell current (row or column -1 is the title row or column).
    void SetCurrentCell(int col, int row);
    // The current cell; row -1 while a column title is current, column -1 while a row title is.
    int CurrentCol() const;
    int CurrentRow() const;
    // The selected range of data cells (the current cell when nothing is selected).
    TCellRange Selection() const;
    void SelectRange(const TCellRange &range);

    // ---- the editor's own commands
    void NewSheet();
    void OpenSheet();
    void SaveSheet();
    bool OpenSheetFile(const QString &fileName);   // loads, keeping the sheet's name
    bool SaveSheetFile(const QString &fileName);
    void ShowPreview();
    void ClosePreview();
    void PreviewPage(int delta);
    void EditMargins();
    void PageSetup();
    void Print();
    // Prints the whole sheet on a configured printer (also a PDF file); returns the page count.
    int PrintTo(QPrinter *printer);
    void SetRowHeights();
    void SetColWidths();
    void SetDefaultRowHeight();
    void SetDefaultColWidth();
    void SetTotalRows();
    void SetTotalCols();
    void BlackAndWhite();
    void VerticalTextCommand();
    void ColumnTitleLetters();
    void FitColumn(int col);
    void FitRow(int row);

    // ---- the grid commands
    void Cut();
    void Copy();
    void Paste(bool valuesOnly = false);
    void PasteText(const QString &text, bool valuesOnly = false);
    void ClearSelection(bool content, bool format);
    void DeleteSelectedRows();
    void DeleteSelectedCols();
    void InsertRows();
    void InsertCols();
    void InsertPicture();
    void InsertHyperlink();
    void SetSelectionHidden(bool rows, bool hidden);
    void AutoFitSelection(bool rows);
    void MergeSelection(bool across);
    void UnmergeSelection();
    void ApplyBorders(TBorderSet set);
    void ApplyToSelection(const std::function<void(TCell &)> &change);
    void DeleteSelection();
    void HideSelectedCells();
    void ChooseColor(bool font);
    void SetColor(bool font, TColor color);
    void ChooseBackground();
    void SetPageView(bool on);
    void UpdatePageBreaks();
    void SetZoom(int percent);
    int Zoom() const { return m_zoom; }

    // ---- import and export
    void ImportExcel();
    void ExportExcel(bool quick);
    void ImportCsv();
    void ExportCsv();
    bool ImportExcelFile(const QString &fileName);
    bool ExportExcelFile(const QString &fileName, bool quick);
    bool ImportCsvFile(const QString &fileName);
    bool ExportCsvFile(const QString &fileName);

    // Opens a cell's hyperlink when it is an http, https or mailto address.
    static bool OpenHyperlink(const QString &address, QObject *context = nullptr, const TTellOpenFailure &tell = {});

    // Brings the grid in line with the sheet after a change made to the sheet directly.
    void Refresh();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    void BuildStatusBar();
    void BuildPreview();
    QAction *MakeAction(const char *name, const QString &caption, std::function<void()> run,
                        const QKeySequence &shortcut = {});
    void ApplySheetSizes();
    // A sheet without cells, as it is opened, emptied or loaded, shows a blank grid to type into
    // (kept while cells are typed or pasted); a sheet with cells shows its own size.
    void ShowBlankGridWhenEmpty();
    void UpdateStatus();
    void UpdateActions();
    void UpdateFormatBoxes();
    void MoveAfterEnter();
    void RestoreName();
    void EndEdit();
    std::optional<int> AskNumber(const QString &title, const QString &prompt, int value, int maximum);
    std::unique_ptr<IProgress> MakeProgress();
    bool RunImport(const std::function<bool(TSheet &, QString *)> &read, const QString &failed, const QString &hint);
    QString ChooseImportFile(const QString &title, const QString &filter, TFileKind kind);
    TPrintSheet PrintSheet() const;
    int ContentWidth(int col, int rowEnd) const;
    int ContentHeight(int row, int colEnd) const;
    // The data cells that are not blank with default formats, as one range (empty: Right < Left).
    TCellRange UsedRange() const;
    // A selection of more cells than a command should walk one by one shrinks to its used part.
    TCellRange Workable(TCellRange range) const;
    // The part of a range that the sheet holds (Right < Left or Bottom < Top when none): the blank
    // grid shown beyond a sheet is no part of it, and only typing or pasting there grows the sheet.
    TCellRange InSheet(TCellRange range) const;
    // What a format or clear command works on: the selection in the sheet, shrunk as by Workable.
    TCellRange SheetSelection() const;

    // While an import or export runs, user input to the window is dropped and closing is refused.
    class TBusy {
    public:
        explicit TBusy(TXLSheetDesigner *editor);
        ~TBusy();
        TBusy(const TBusy &) = delete;
        TBusy &operator=(const TBusy &) = delete;

    private:
        TXLSheetDesigner *m_editor;
        bool m_was;
    };
    friend class TBusy;

    TSheet *m_sheet;
    QString m_sheetName;
    QString m_textFormat;
    std::shared_ptr<TEditorDialogs> m_dialogs;
    std::unique_ptr<TEditorMenuStyle> m_menuStyle;
    TSheetModel *m_model = nullptr;
    TSheetModel *m_printModel = nullptr;   // the title rows and columns as cells, for printing them
    TZoomDelegate *m_delegate = nullptr;
    TEditorGrid *m_grid = nullptr;
    QStackedWidget *m_panels = nullptr;
    QWidget *m_designPanel = nullptr;
    QWidget *m_previewPanel = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QLabel *m_status[4] = {};
    QComboBox *m_zoomBox = nullptr;
    QFontComboBox *m_fontBox = nullptr;
    QComboBox *m_sizeBox = nullptr;
    QToolButton *m_lineStyleButton = nullptr;
    QMenu *m_selectionMenu = nullptr;
    std::unique_ptr<TSheet> m_clip;   // the block last copied, with its formats
    QString m_clipText;
    QActionGroup *m_enterGroup = nullptr;
    TEnterDirection m_enter = TEnterDirection::Down;
    TLineStyle m_lineStyle = TLineStyle::Thin;
    TColor m_borderColor = clBlack;
    int m_zoom = 100;
    bool m_busy = false;
    bool m_applyingSizes = false;
    bool m_showTitles = true;
    bool m_pageView = false;
    bool m_closing = false;
    QPointer<QEventLoop> m_loop;
};

} // namespace fw
