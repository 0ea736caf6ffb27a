/*
 * Builds an accordion side bar. TWinXPBar is a scroll area whose content stacks groups above a
 * trailing stretch, and each TXPBarGroup has a checkable header that shows or hides a body of flat
 * buttons mirroring QActions. Expanding a group emits ExpandedChanged, and the bar then collapses
 * every other group. WidthForTexts on both classes gives the width needed to show every non-hidden
 * entry without clipping, plus the scroll bar.
 */
#include "shell/ui/side_bar.h"

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace fw {

TXPBarGroup::TXPBarGroup(const QString &name, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , FHeader(new QToolButton(this))
    , FBody(new QWidget(this))
    , FBodyLayout(new QVBoxLayout(FBody))
{
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground);
    FHeader->setObjectName(name + QStringLiteral("Header"));
    // A dynamic property lets style sheets select group headers by attribute.
    FHeader->setProperty("barHeader", true);
    FHeader->setText(caption);
    FHeader->setCheckable(true);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = FHeader->font();
    f.setBold(true);
    FHeader->setFont(f);
    FBody->setObjectName(name + QStringLiteral("Body"));
    FBody->setAttribute(Qt::WA_StyledBackground);
    FBodyLayout->setContentsMargins(4, 2, 2, 4);
    FBodyLayout->setSpacing(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(0);
    layout->addWidget(FHeader);
    layout->addWidget(FBody);
    // clicked carries the header's checked state after the toggle, so the state always follows the
    // button.
    connect(FHeader, &QToolButton::clicked, this, [this](bool checked) { SetExpanded(checked); });
    SetExpanded(false);
}

QPushButton *TXPBarGroup::AddEntry(QAction *action, const QString &text)
{
    auto *button = new QPushButton(FBody);
    button->setObjectName(QStringLiteral("bar_") + action->objectName());
    button->setProperty("barEntry", true);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Copies the action's state onto the button; an empty text falls back to the action's own
    // text, while the tooltip is always the action's text.
    auto sync = [button, action, text] {
        button->setText(text.isEmpty() ? action->text() : text);
        button->setIcon(action->icon());
        button->setToolTip(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    sync();
    // The button is the context object, so the connection ends when the button is destroyed.
    connect(action, &QAction::changed, button, sync);
    // A click triggers the action itself, so its handlers run and a checkable action toggles.
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    FBodyLayout->addWidget(button);
    return button;
}

int TXPBarGroup::WidthForTexts() const
{
    int body = 0;
    // isHidden tests only the entry's own flag, so entries inside a collapsed body still count
    // toward the width.
    for (const QPushButton *entry : FBody->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        if (!entry->isHidden())
            body = std::max(body, entry->sizeHint().width());
    const QMargins inner = FBodyLayout->contentsMargins(), outer = layout()->contentsMargins();
    // Example: outer margins 6 + 6, inner 4 + 2, widest entry 150, header 120 give 12 + max(120,
    // 150 + 6 + 2) = 170.
    return outer.left() + outer.right() + std::max(FHeader->sizeHint().width(), body + inner.left() + inner.right() + 2);
}

void TXPBarGroup::SetExpanded(bool expanded)
{
    // The signal fires only on a real change, so collapsing groups that are already closed, or
    // expanding one that is already open, emits nothing and cannot loop back through OpenGroup.
    const bool changed = expanded != FExpanded;
    FExpanded = expanded;
    FHeader->setChecked(expanded);
    FHeader->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    FBody->setVisible(expanded);
    if (changed)
        emit ExpandedChanged(expanded);
}

TWinXPBar::TWinXPBar(QWidget *parent)
    : QScrollArea(parent)
    , FContent(new QWidget(this))
    , FLayout(new QVBoxLayout(FContent))
{
    setObjectName(QStringLiteral("WinXPBar"));
    FContent->setObjectName(QStringLiteral("WinXPBarContent"));
    FContent->setAttribute(Qt::WA_StyledBackground);
    FLayout->setContentsMargins(0, 0, 0, 6);
    FLayout->setSpacing(4);
    FLayout->addStretch(1);
    setWidget(FContent);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A minimum of one pixel lets the bar be narrowed almost away.
    setMinimumWidth(1);
}

TXPBarGroup *TWinXPBar::AddGroup(const QString &name, const QString &caption)
{
    auto *group = new TXPBarGroup(name, caption, FContent);
    // Inserting before the trailing stretch keeps the groups packed at the top in the order they
    // were added.
    FLayout->insertWidget(FLayout->count() - 1, group);
    FGroups << group;
    // Only expanding reacts; collapsing one group by its header leaves the others as they are.
    connect(group, &TXPBarGroup::ExpandedChanged, this, [this, group](bool expanded) {
        if (expanded)
            OpenGroup(group);
    });
    return group;
}

void TWinXPBar::OpenGroup(TXPBarGroup *group)
{
    // A null group collapses all groups.
    for (TXPBarGroup *g : FGroups)
        if (g != group)
            g->SetExpanded(false);
    if (group)
        group->SetExpanded(true);
}

int TWinXPBar::WidthForTexts() const
{
    int width = 0;
    for (const TXPBarGroup *g : FGroups)
        if (!g->isHidden())
            width = std::max(width, g->WidthForTexts());
    // The scroll bar's width is added whether or not the bar shows one.
    return width + verticalScrollBar()->sizeHint().width();
}

} // namespace fw
