/*
 * Implements the table editor window: it wires a sheet model, a zoom delegate and a grid into a
 * QMainWindow, keeps sheet sizes and grid sections in step at any zoom, tracks the current cell
 * and selection for commands and the status bar, and runs the window in its own event loop until
 * it closes. Imports and exports get their progress window from a replaceable factory. While a
 * TBusy guard lives, an application-wide event filter swallows user input aimed at the editor.
 */
#include "sheet/ui/table_editor.h"

#include "sheet/ui/editor_grid.h"
#include "sheet/ui/editor_menu_style.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_header.h"
#include "sheet/ui/editor_text.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace fw {

namespace {

// A function-local static, so the factory is built on first use. Each MakeProgress call reads it,
// so a factory set later applies to any progress window made after that.
TProgressFactory &ProgressFactory()
{
    static TProgressFactory factory;
    return factory;
}

// A plain progress window for when the main window has not supplied its own.
class TPlainProgress final : public IProgress {
public:
    // With no cancel button and a minimum duration of 0, the dialog shows at once. Auto reset and
    // auto close are off, so reaching the maximum neither hides nor rewinds it; only Finish hides
    // it.
    explicit TPlainProgress(QWidget *parent) : m_dialog(parent)
    {
        m_dialog.setCancelButton(nullptr);
        m_dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
    }
    void Start(const QString &caption, int maximum) override
    {
        m_dialog.setLabelText(caption);
        m_dialog.setRange(0, qMax(0, maximum));
        m_dialog.setValue(0);
        m_dialog.show();
        // Lets the dialog paint before work starts while keeping clicks and keys from reaching the
        // editor.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void SetCaption(const QString &caption) override { m_dialog.setLabelText(caption); }
    void SetMaximum(int maximum) override { m_dialog.setMaximum(qMax(0, maximum)); }
    void Step(int by) override
    {
        // The value is clamped to the maximum. For example, with maximum 10 and value 9, Step(3)
        // gives 10.
        m_dialog.setValue(qMin(m_dialog.maximum(), m_dialog.value() + by));
        // Events are pumped at most about every 50 ms, so loops of many small steps do not spend
        // their time repainting.
        if (m_timer.elapsed() > 50) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_timer.restart();
        }
    }
    void SetPosition(int position) override { m_dialog.setValue(qMin(m_dialog.maximum(), position)); }
    // There is no cancel button, so the work can never be cancelled.
    bool Cancelled() const override { return false; }
    void Finish() override { m_dialog.hide(); }

private:
    QProgressDialog m_dialog;
    // The timer starts when the object is built, so the first Step measures from construction.
    QElapsedTimer m_timer{[] { QElapsedTimer t; t.start(); return t; }()};
};

const QColor EditorBack = QColor::fromRgb(0xE4, 0xEA, 0xF8);   // $F8EAE4

// A sheet without cells opens on a blank grid of this many columns (A to T) and rows to type into.
constexpr int kBlankGridCols = 20;
constexpr int kBlankGridRows = 100;

} // namespace

void SetEditorProgressFactory(TProgressFactory factory) { ProgressFactory() = std::move(factory); }

std::unique_ptr<IProgress> TXLSheetDesigner::MakeProgress()
{
    // An empty factory, or one that returns null, falls back to the plain window.
    if (ProgressFactory())
        if (auto progress = ProgressFactory()(this))
            return progress;
    return std::make_unique<TPlainProgress>(this);
}

void EditSheet(TSheet *sheet, int left, int top, int width, int height, const QString &textFormat)
{
    // A null sheet shows nothing. The editor lives on the stack: ShowModal returns only after the
    // window closes, and then the destructor runs.
    if (!sheet)
        return;
    TXLSheetDesigner editor(sheet);
    editor.setGeometry(left, top, width, height);
    if (!textFormat.isEmpty())
        editor.SetTextFormat(textFormat);
    editor.ShowModal();
}

// ---- busy guard: user input to the editor is dropped while an import or export runs

TXLSheetDesigner::TBusy::TBusy(TXLSheetDesigner *editor) : m_editor(editor), m_was(editor->m_busy)
{
    // Guards can nest. Only the outermost one installs the filter, and each one restores the busy
    // flag it found, so an inner guard ending leaves the outer one in force.
    editor->m_busy = true;
    if (!m_was)
        qApp->installEventFilter(editor);
}

TXLSheetDesigner::TBusy::~TBusy()
{
    m_editor->m_busy = m_was;
    if (!m_was)
        qApp->removeEventFilter(m_editor);
}

bool TXLSheetDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application, so it sees events for every object. Input aimed at this
    // window or any widget inside it is eaten by returning true; paint and other events pass, so
    // the window keeps redrawing while busy.
    if (m_busy && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == this || isAncestorOf(w)) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::Drop:
                return true;
            default: break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- construction

TXLSheetDesigner::TXLSheetDesigner(TSheet *sheet, std::shared_ptr<TEditorDialogs> dialogs)
    : QMainWindow(nullptr), m_sheet(sheet), m_dialogs(std::move(dialogs)),
      m_menuStyle(std::make_unique<TEditorMenuStyle>())
{
    Q_ASSERT(sheet);
    // A null dialogs object is replaced by the plain default.
    if (!m_dialogs)
        m_dialogs = std::make_shared<TEditorDialogs>();
    m_sheetName = sheet->Name();
    setObjectName(QStringLiteral("XLSheetDesigner"));
    setWindowTitle(QStringLiteral("表格编辑器"));
    setWindowIcon(QApplication::windowIcon());
    // Closing must not delete the window, because EditSheet holds it on the stack.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette p = palette();
    p.setColor(QPalette::Window, EditorBack);
    setPalette(p);

    // The model must exist before ShowBlankGridWhenEmpty, which sets its blank size.
    m_model = new TSheetModel(sheet, this);
    ShowBlankGridWhenEmpty();
    m_printModel = new TSheetModel(sheet, this, TTitleMode::Cells);
    m_delegate = new TZoomDelegate(new TSheetDelegate(sheet, this), this);
    m_grid = new TEditorGrid;
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);

    m_panels = new QStackedWidget(this);
    m_designPanel = new QWidget;
    m_designPanel->setObjectName(QStringLiteral("DesignPanel"));
    auto *designLayout = new QHBoxLayout(m_designPanel);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->addWidget(m_grid);
    m_panels->addWidget(m_designPanel);
    setCentralWidget(m_panels);

    BuildActions();
    BuildMenus();
    BuildToolBars();
    // The status bar is built before the UpdateStatus calls below; until it exists, UpdateStatus
    // returns early.
    BuildStatusBar();
    BuildPreview();

    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        UpdateStatus();
        UpdateFormatBoxes();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateStatus();
        UpdateActions();
    });
    // The grid's title-current changes only touch the status, not the current index.
    connect(m_grid, &TEditorGrid::TitleChanged, this, &TXLSheetDesigner::UpdateStatus);
    connect(m_grid, &TEditorGrid::EnterPressed, this, &TXLSheetDesigner::MoveAfterEnter);
    connect(m_grid, &TEditorGrid::CtrlClicked, this, [this](const QModelIndex &index) {
        OpenHyperlink(m_sheet->Cell(index.column(), index.row()).Hyperlink, this,
                      [this](const QString &text) { m_dialogs->Error(this, text); });
    });
    // Every model reset reapplies the sheet's sizes, because a reset makes the headers forget
    // them.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TXLSheetDesigner::ApplySheetSizes);
    // A resize is written back to the sheet in unzoomed units. For example, a 150 px section at
    // zoom 150 stores 100. It is skipped while sizes are being pushed from the sheet, for
    // blank-grid columns beyond the sheet, and for size 0 (hiding).
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        if (!m_applyingSizes && col < m_sheet->ColCount() && size > 0)
            m_sheet->SetColWidth(col, qRound(size * 100.0 / m_zoom));
    });
    connect(m_grid->verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        if (!m_applyingSizes && row < m_sheet->RowCount() && size > 0)
            m_sheet->SetRowHeight(row, qRound(size * 100.0 / m_zoom));
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &TXLSheetDesigner::FitColumn);
    connect(m_grid->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, &TXLSheetDesigner::FitRow);

    // The reset connection only covers later resets, so the first sizes are applied here.
    ApplySheetSizes();
    if (m_model->rowCount() > 0 && m_model->columnCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    UpdateStatus();
    UpdateActions();
    m_grid->setFocus();
}

TXLSheetDesigner::~TXLSheetDesigner()
{
    // Unbind the sheet first: the caller may already have freed it.
    m_grid->setModel(nullptr);
    // Menus were drawn with the editor's style: detach them before the style goes.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setStyle(nullptr);
    menuBar()->setStyle(nullptr);
}

QAction *TXLSheetDesigner::Action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

// The object name is what lets Action() find the action. An empty shortcut is left unset, and an
// empty run gives an action with no handler.
QAction *TXLSheetDesigner::MakeAction(const char *name, const QString &caption, std::function<void()> run,
                                      const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (run)
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

void TXLSheetDesigner::ShowModal()
{
    // The window is application modal, and a local loop blocks the caller. m_loop lets closeEvent
    // quit it, and it is cleared afterwards so a later close does not touch a finished loop.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    m_loop = &loop;
    // If the window is not visible, exec is skipped, since nothing would quit that loop.
    if (isVisible())
        loop.exec();
    m_loop = nullptr;
}

void TXLSheetDesigner::closeEvent(QCloseEvent *event)
{
    // While an import or export runs, closing is refused.
    if (m_busy) {
        event->ignore();
        return;
    }
    if (PreviewShown())
        ClosePreview();
    // The preview is closed and the typing in progress is committed before the window hides.
    // Pending non-input events are processed before the modal loop is released.
    EndEdit();
    event->accept();
    hide();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_loop)
        m_loop->quit();
}

void TXLSheetDesigner::ShowBlankGridWhenEmpty()
{
    const bool empty = m_sheet->RowCount() == 0 || m_sheet->ColCount() == 0;
    // An empty sheet gets a 20×100 blank grid; a sheet with cells passes 0 and 0, which shows only
    // its own size.
    m_model->SetBlankSize(empty ? kBlankGridCols : 0, empty ? kBlankGridRows : 0);
}

void TXLSheetDesigner::Refresh()
{
    // A reset forgets the current cell and the selection: keep them where they still exist.
    const QModelIndex current = m_grid->currentIndex();
    const int col = current.isValid() ? current.column() : 0, row = current.isValid() ? current.row() : 0;
    const bool titleRow = m_grid->TitleRowCurrent(), titleCol = m_grid->TitleColCurrent();
    m_model->Reset();
    const int rows = m_model->rowCount(), cols = m_model->columnCount();
    if (rows > 0 && cols > 0)
        m_grid->setCurrentIndex(m_model->index(qMin(row, rows - 1), qMin(col, cols - 1)));
    m_grid->SetTitleCurrent(titleRow, titleCol);
    UpdatePageBreaks();
    UpdateStatus();
    UpdateActions();
}

void TXLSheetDesigner::ApplySheetSizes()
{
    // This flag stops the sectionResized handlers from writing zoomed sizes back into the sheet
    // while sizes are pushed to the grid.
    m_applyingSizes = true;
    ApplySheetLayout(m_grid, *m_sheet);
    if (m_zoom != 100) {
        const double z = m_zoom / 100.0;
        // Each size is scaled and rounded, with at least 1 px. For example, width 64 at 150% gives
        // 96.
        auto zoomed = [z](int size) { return qMax(1, qRound(size * z)); };
        auto *h = m_grid->horizontalHeader();
        auto *v = m_grid->verticalHeader();
        h->setDefaultSectionSize(zoomed(m_sheet->DefaultColWidth()));
        v->setDefaultSectionSize(zoomed(m_sheet->DefaultRowHeight()));
        v->setFixedWidth(zoomed(TitleColsWidth(*m_sheet)));
        h->setFixedHeight(zoomed(TitleRowsHeight(*m_sheet)));
        for (int c = 0; c < m_sheet->ColCount(); ++c)
            m_grid->setColumnWidth(c, zoomed(m_sheet->ColWidth(c)));
        // A hidden row whose section is already 0 stays at 0, so zooming does not unhide it.
        for (int r = 0; r < m_sheet->RowCount(); ++r)
            if (v->sectionSize(r) != 0 || !m_sheet->RowHidden(r))
                m_grid->setRowHeight(r, zoomed(m_sheet->RowHeight(r)));
    }
    // Headers are only hidden here, never shown again.
    if (!m_showTitles) {
        m_grid->horizontalHeader()->hide();
        m_grid->verticalHeader()->hide();
    }
    m_applyingSizes = false;
}

void TXLSheetDesigner::SetZoom(int percent)
{
    // The zoom is clamped to 10..400, so 500 becomes 400. Header fonts are scaled from the
    // application font rather than the current header font, so repeated zooms do not compound.
    m_zoom = qBound(10, percent, 400);
    m_delegate->SetZoom(m_zoom / 100.0);
    QFont f = QApplication::font();
    f.setPointSizeF(f.pointSizeF() * m_zoom / 100.0);
    m_grid->horizontalHeader()->setFont(f);
    m_grid->verticalHeader()->setFont(f);
    for (QHeaderView *header : {m_grid->horizontalHeader(), m_grid->verticalHeader()})
        if (auto *sheetHeader = qobject_cast<TSheetHeader *>(header))
            sheetHeader->SetZoom(m_zoom / 100.0);
    ApplySheetSizes();
    m_grid->viewport()->update();
    if (m_zoomBox) {
        const QString text = QString::number(m_zoom) + QLatin1Char('%');
        // The box is left alone when it already shows the value.
        if (m_zoomBox->currentText() != text)
            m_zoomBox->setCurrentText(text);
    }
}

// ---- current cell and selection

void TXLSheetDesigner::SetCurrentCell(int col, int row)
{
    // A row of -1 with a column makes that column's title current, with the grid index on row 0 of
    // the column. A column of -1 does the same for a row title at column 0.
    if (row < 0 && col >= 0) {
        if (col < m_model->columnCount() && m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, col));
        m_grid->SetTitleCurrent(true, false);
        return;
    }
    if (col < 0 && row >= 0) {
        if (row < m_model->rowCount() && m_model->columnCount() > 0)
            m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->SetTitleCurrent(false, true);
        return;
    }
    m_grid->setCurrentIndex(m_model->index(row, col));
    m_grid->SetTitleCurrent(false, false);
}

int TXLSheetDesigner::CurrentCol() const
{
    if (m_grid->TitleColCurrent())
        return -1;
    const QModelIndex i = m_grid->currentIndex();
    // With no valid current index this reports column 0, as CurrentRow reports row 0.
    return i.isValid() ? i.column() : 0;
}

int TXLSheetDesigner::CurrentRow() const
{
    if (m_grid->TitleRowCurrent())
        return -1;
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : 0;
}

TCellRange TXLSheetDesigner::Selection() const
{
    const QItemSelection sel = m_grid->selectionModel()->selection();
    // With no selection, the merged span holding the current cell is returned, so a merge counts
    // as its whole range.
    if (sel.isEmpty()) {
        const QModelIndex i = m_grid->currentIndex();
        const int c = i.isValid() ? i.column() : 0, r = i.isValid() ? i.row() : 0;
        return m_sheet->SpanAt(c, r);
    }
    // Several ranges give their bounding rectangle. For example, B2:C3 and E5 give B2:E5.
    TCellRange range{sel.first().left(), sel.first().top(), sel.first().right(), sel.first().bottom()};
    for (const QItemSelectionRange &s : sel) {
        range.Left = qMin(range.Left, s.left());
        range.Top = qMin(range.Top, s.top());
        range.Right = qMax(range.Right, s.right());
        range.Bottom = qMax(range.Bottom, s.bottom());
    }
    return range;
}

void TXLSheetDesigner::SelectRange(const TCellRange &range)
{
    const int rows = m_model->rowCount(), cols = m_model->columnCount();
    if (rows == 0 || cols == 0)
        return;
    // The range is clamped into the grid. The current index moves to the top-left with NoUpdate,
    // so the selection is set only by the following select.
    const QModelIndex tl = m_model->index(qMax(0, range.Top), qMax(0, range.Left));
    const QModelIndex br = m_model->index(qMin(range.Bottom, rows - 1), qMin(range.Right, cols - 1));
    m_grid->selectionModel()->setCurrentIndex(tl, QItemSelectionModel::NoUpdate);
    m_grid->selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
}

void TXLSheetDesigner::EndEdit()
{
    if (QWidget *editor = m_grid->Editor()) {
        // Commit what is typed, as leaving the cell would.
        m_delegate->setModelData(editor, m_model, m_grid->currentIndex());
        m_grid->setFocus();
    }
}

void TXLSheetDesigner::MoveAfterEnter()
{
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid())
        return;
    int row = i.row(), col = i.column();
    // The move starts from the edge of the current merge, so a merged cell is stepped over. For
    // example, Down from the merge B2:C4 lands on row 5. Automatic moves like Down.
    const TCellRange span = m_sheet->SpanAt(col, row);
    switch (m_enter) {
    case TEnterDirection::Right: col = span.Right + 1; break;
    case TEnterDirection::Left: col = span.Left - 1; break;
    case TEnterDirection::Up: row = span.Top - 1; break;
    case TEnterDirection::Down:
    case TEnterDirection::Automatic: row = span.Bottom + 1; break;
    }
    // A step off the grid leaves the current cell where it is.
    if (row < 0 || col < 0 || row >= m_model->rowCount() || col >= m_model->columnCount())
        return;
    m_grid->setCurrentIndex(m_model->index(row, col));
}

// ---- status bar

void TXLSheetDesigner::BuildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // Four fixed-width panels, in pixels.
    const int widths[4] = {116, 50, 80, 50};
    for (int i = 0; i < 4; ++i) {
        m_status[i] = new QLabel(bar);
        m_status[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_status[i]->setFixedWidth(widths[i]);
        m_status[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(m_status[i]);
    }
    setStatusBar(bar);
}

QString TXLSheetDesigner::StatusText(int panel) const
{
    // Returns an empty string before the status bar exists.
    return m_status[panel] ? m_status[panel]->text() : QString();
}

void TXLSheetDesigner::UpdateStatus()
{
    if (!m_status[0])
        return;
    if (PreviewShown()) {
        const int count = m_preview->pageCount();
        // In preview, panel 0 shows "page/count", or "0/0" when there are no pages.
        m_status[0]->setText(QStringLiteral("%1/%2").arg(count > 0 ? m_preview->currentPage() : 0).arg(count));
        m_status[1]->clear();
        m_status[2]->clear();
        return;
    }
    const int col = CurrentCol(), row = CurrentRow();
    if (m_model->rowCount() == 0 || m_model->columnCount() == 0) {
        for (QLabel *l : m_status) l->clear();
        return;
    }
    // With a row title current, the reference is the row number; with a column title current, it
    // is the column letters; otherwise it is the cell reference. Panel 0 shows 1-based R/C
    // numbers.
    const QString ref = col < 0 ? QString::number(row + 1) : row < 0 ? ColumnLetters(col) : EditorCellReference(col, row);
    m_status[0]->setText(QStringLiteral("R%1C%2").arg(row + 1).arg(col + 1));
    m_status[1]->setText(ref);
    const TCellRange sel = Selection();
    const TCellRange first = m_sheet->SpanAt(sel.Left, sel.Top);
    // The range is shown only when the selection covers more than one cell and is not exactly the
    // merge at its top-left corner.
    if (first == sel || sel.IsSingle())
        m_status[2]->clear();
    else
        m_status[2]->setText(QStringLiteral("[%1:%2]").arg(EditorCellReference(sel.Left, sel.Top),
                                                           EditorCellReference(sel.Right, sel.Bottom)));
    m_status[3]->clear();
}

} // namespace fw
