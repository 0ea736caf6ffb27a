/*
 * Extends QTableView with editor behaviour and wraps item delegates for zoom. TEditorGrid tracks
 * whether a header title or a data cell is current, records the open cell editor and watches it
 * for Enter, so that an Enter in or out of an editor reaches the owner as EnterPressed, and it
 * draws dashed page-break lines over the cells. TZoomDelegate sits between the view and another
 * delegate: painting and size hints are scaled by m_zoom, while editor calls, events and signals
 * pass through to the inner delegate unchanged.
 */
#include "sheet/ui/editor_grid.h"

#include "sheet/ui/sheet_header.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

namespace fw {

TEditorGrid::TEditorGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("Grid"));
    UseSheetHeaders(this);
    // One rectangular block of single cells at a time, not whole rows or columns.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing on a cell open its editor.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(true);
    verticalHeader()->setHighlightSections(true);
    // A zero minimum lets a column or row be dragged down to nothing.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    // A press on the horizontal header sets the first flag and a press on the vertical header sets
    // the second; SetTitleCurrent keeps at most one of them set.
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this] { SetTitleCurrent(true, false); });
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this] { SetTitleCurrent(false, true); });
    // Texts run on across columns both ways: a column's new width moves what the whole row shows.
    connect(horizontalHeader(), &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));
}

// Repaints the changed rows across the whole viewport width, not only the changed cells. Example:
// rows 3 to 5 changed, row 3 at y 40, row 5 at y 80 with height 20, gives a strip from 40 to 100.
void TEditorGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    const int top = rowViewportPosition(topLeft.row());
    const int bottom = rowViewportPosition(bottomRight.row()) + rowHeight(bottomRight.row());
    viewport()->update(0, top, viewport()->width(), bottom - top);
}

// col counts only when row is false, so (true, true) makes the row title current; TitleChanged is
// emitted on every call, changed or not.
void TEditorGrid::SetTitleCurrent(bool row, bool col)
{
    m_titleRow = row;
    m_titleCol = col && !row;
    emit TitleChanged();
}

// Null while no editor is open: edit sets it and closeEditor clears it.
QWidget *TEditorGrid::Editor() const { return m_editor; }

// Keeps column and row numbers of the breaks and repaints so the lines follow at once.
void TEditorGrid::SetPageBreaks(const QVector<int> &cols, const QVector<int> &rows)
{
    m_breakCols = cols;
    m_breakRows = rows;
    viewport()->update();
}

void TEditorGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // Without breaks nothing is drawn over the table.
    if (m_breakCols.isEmpty() && m_breakRows.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(QPen(QColor(0, 0, 255), 2, Qt::DashLine));
    // Each break is a 2-pixel blue dashed line on the left edge of column c or the top edge of row
    // r, spanning the whole viewport.
    for (int c : m_breakCols) {
        const int x = columnViewportPosition(c);
        p.drawLine(x, 0, x, viewport()->height());
    }
    for (int r : m_breakRows) {
        const int y = rowViewportPosition(r);
        p.drawLine(0, y, viewport()->width(), y);
    }
}

void TEditorGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A click on a title selects its line and moves the current cell too: the title stays current
    // until a data cell is chosen.
    const bool fromHeader = QApplication::mouseButtons() != Qt::NoButton
                            && (horizontalHeader()->underMouse() || verticalHeader()->underMouse());
    // A keyboard move, or a click in the cells, clears the title; a change made while a mouse
    // button is held over a header keeps it.
    if (!fromHeader && TitleCurrent())
        SetTitleCurrent(false, false);
}

bool TEditorGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool started = QTableView::edit(index, trigger, event);
    if (started) {
        // The editor is only looked up when editing actually started.
        m_editor = indexWidget(index);
        if (!m_editor) {
            // Editors opened by the view are not index widgets: take the focus widget inside the viewport.
            QWidget *focus = QApplication::focusWidget();
            if (focus && viewport()->isAncestorOf(focus))
                m_editor = focus;
        }
        // The filter lets eventFilter see Return and Enter in the editor before the delegate
        // closes it.
        if (m_editor)
            m_editor->installEventFilter(this);
    }
    return started;
}

bool TEditorGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only notes the key; the event still goes on, so the delegate's own key handling runs.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            m_enterInEditor = true;
    }
    return QTableView::eventFilter(watched, event);
}

void TEditorGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A close after Enter, unless it reverts as Escape does, is passed on as NoHint so the view
    // takes no hint action of its own, and EnterPressed follows once the editor is gone. The flag
    // and m_editor are reset before the base call, so the next edit starts clean.
    const bool enter = m_enterInEditor && hint != QAbstractItemDelegate::RevertModelCache;
    m_enterInEditor = false;
    m_editor = nullptr;
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    if (enter)
        emit EnterPressed();
}

void TEditorGrid::keyPressEvent(QKeyEvent *event)
{
    // Plain Return or Enter outside editing emits EnterPressed and is consumed; with a modifier,
    // or while editing, the key goes on to QTableView.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState
        && event->modifiers() == Qt::NoModifier) {
        emit EnterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TEditorGrid::mousePressEvent(QMouseEvent *event)
{
    // A Ctrl-click on a cell emits CtrlClicked and still reaches QTableView, so the usual
    // selection handling happens too.
    if (event->modifiers() & Qt::ControlModifier) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            emit CtrlClicked(index);
    }
    // A press in the cells clears any title before the base handler moves the current cell.
    if (TitleCurrent())
        SetTitleCurrent(false, false);
    QTableView::mousePressEvent(event);
}

TZoomDelegate::TZoomDelegate(QAbstractItemDelegate *inner, QObject *parent)
    : QAbstractItemDelegate(parent), m_inner(inner)
{
    // Re-emitting the inner delegate's signals lets the view, which is connected to this delegate,
    // receive commits, editor closes and size changes.
    connect(m_inner, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
    connect(m_inner, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
    connect(m_inner, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
}

bool TZoomDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The view installs its delegate as the event filter on editors; forwarding keeps the inner
    // delegate's key handling. The cast reaches the public QObject::eventFilter, whose virtual
    // call lands on the inner delegate's override.
    return static_cast<QObject *>(m_inner)->eventFilter(watched, event);
}

void TZoomDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // At zoom 1 drawing passes straight through.
    if (qFuzzyCompare(m_zoom, 1.0)) {
        m_inner->paint(painter, option, index);
        return;
    }
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->scale(m_zoom, m_zoom);
    QStyleOptionViewItem o(option);
    // The painter is moved to the cell's corner and scaled, so the inner delegate gets a rect
    // shrunk by the zoom: at zoom 2 a 100x20 cell gives a 50x10 rect, drawn back at 100x20.
    o.rect = QRect(0, 0, qRound(option.rect.width() / m_zoom), qRound(option.rect.height() / m_zoom));
    m_inner->paint(painter, o, index);
    painter->restore();
}

QSize TZoomDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize s = m_inner->sizeHint(option, index);
    // Example: an inner hint of 60x18 at zoom 1.5 gives 90x27.
    return {qRound(s.width() * m_zoom), qRound(s.height() * m_zoom)};
}

QWidget *TZoomDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Editor calls pass through unscaled, so editors get the real cell rect and the inner
    // delegate's own sizes.
    return m_inner->createEditor(parent, option, index);
}

void TZoomDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    m_inner->destroyEditor(editor, index);
}

void TZoomDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_inner->setEditorData(editor, index);
}

void TZoomDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    m_inner->setModelData(editor, model, index);
}

void TZoomDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    m_inner->updateEditorGeometry(editor, option, index);
}

} // namespace fw
