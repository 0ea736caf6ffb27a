/*
 * Declares a table model and a delegate that each hold a raw pointer to a sheet they do not own;
 * the model reads and writes through it, while the delegate only reads it. Both should be built
 * over the same sheet so the painted cells match the model's rows and columns, and the sheet has
 * to outlive them.
 */
#pragma once
// A minimal model and delegate over a TSheet for the editor until the shared adapter is in place.

#include "sheet/sheet.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace fw::editor_detail {

class TStandInModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Any parent given is the usual QObject parent; the sheet is only pointed to, never owned or
    // copied.
    explicit TStandInModel(TSheet *sheet, QObject *parent = nullptr) : QAbstractTableModel(parent), m_sheet(sheet) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QSize span(const QModelIndex &index) const override;
    void Reset();
    TSheet *Sheet() const { return m_sheet; }

private:
    // Not owned; every row count, cell and title is read from here when asked, never cached.
    TSheet *m_sheet;
};

class TStandInDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    TStandInDelegate(const TSheet *sheet, QObject *parent = nullptr) : QStyledItemDelegate(parent), m_sheet(sheet) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const TSheet *m_sheet;
};

} // namespace fw::editor_detail
