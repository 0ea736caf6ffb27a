#pragma once
// The editor's grid: a table view over the sheet with title rows and columns, range selection,
// Enter moving on, and a delegate wrapper that zooms what the sheet's delegate paints.

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QTableView>

namespace fw {

class TEditorGrid final : public QTableView {
    Q_OBJECT
public:
    explicit TEditorGrid(QWidget *parent = nullptr);

    // The title cell that is current after a click on a title: (col, -1) or (-1, row); none when a
    // data cell is current.
    bool TitleCurrent() const { return m_titleRow || m_titleCol; }
    bool TitleRowCurrent() const { return m_titleRow; }
    bool TitleColCurrent() const { return m_titleCol; }
    void SetTitleCurrent(bool row, bool col);
    bool Editing() const { return state() == EditingState; }
    QWidget *Editor() const;
    // First columns and rows of the pages after the first, drawn as dashed lines (the page-break view).
    void SetPageBreaks(const QVector<int> &cols, const QVector<int> &rows);

signals:
    void EnterPressed();
    void TitleChanged();
    void CtrlClicked(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void paintEvent(QPaintEvent *event) override;
    // A text may run on into the cells beside it: a changed cell repaints its whole rows.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;

private:
    bool m_titleRow = false;
    bool m_titleCol = false;
    bool m_enterInEditor = false;
    QPointer<QWidget> m_editor;
    QVector<int> m_breakCols, m_breakRows;
};

// Paints through the sheet's own delegate at a zoom factor; editing is passed on unchanged.
class TZoomDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    TZoomDelegate(QAbstractItemDelegate *inner, QObject *parent = nullptr);
    void SetZoom(double zoom) { m_zoom = zoom; }
    double ZoomFactor() const { return m_zoom; }
    QAbstractItemDelegate *Inner() const { return m_inner; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The view installs this wrapper on its editors: the inner delegate handles their keys.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemDelegate *m_inner;
    double m_zoom = 1.0;
};

} // namespace fw
