#pragma once
// The side bar: groups of action entries stacked from the top in a scroll box. Opening a group
// closes the others.

#include <QScrollArea>
#include <QToolButton>

class QAction;
class QPushButton;
class QVBoxLayout;

namespace fw {

class TXPBarGroup : public QWidget {
    Q_OBJECT
public:
    TXPBarGroup(const QString &name, const QString &caption, QWidget *parent = nullptr);

    // An entry that runs the action; text empty: the action's caption.
    QPushButton *AddEntry(QAction *action, const QString &text = QString());
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool expanded);
    QToolButton *Header() const { return FHeader; }
    // The width that shows the header and every entry whole, open or closed.
    int WidthForTexts() const;

signals:
    void ExpandedChanged(bool expanded);

private:
    QToolButton *FHeader;
    QWidget *FBody;
    QVBoxLayout *FBodyLayout;
    bool FExpanded = true;
};

class TWinXPBar : public QScrollArea {
    Q_OBJECT
public:
    explicit TWinXPBar(QWidget *parent = nullptr);
    TXPBarGroup *AddGroup(const QString &name, const QString &caption);
    // Opens one group and closes every other.
    void OpenGroup(TXPBarGroup *group);
    // The width that shows every shown group's header and entries whole, with room for the scroll bar.
    int WidthForTexts() const;

private:
    QWidget *FContent;
    QVBoxLayout *FLayout;
    QList<TXPBarGroup *> FGroups;
};

} // namespace fw
