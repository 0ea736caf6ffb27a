#pragma once
// The main window's message box (warning, error, information, confirmation) and input box.

#include "foundation/prompt.h"
#include "shell/web_service.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace fw {

class TMsgDialog : public QObject, public IPrompt {
    Q_OBJECT
public:
    explicit TMsgDialog(QWidget *owner);
    TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons buttons = TMsgButtons::OK) override;

private:
    QPointer<QWidget> FOwner;
};

class TInputDialog : public QObject, public IInputQuery {
    Q_OBJECT
public:
    explicit TInputDialog(QWidget *owner);
    bool InputQuery(const QString &title, const QString &prompt, QString &value) override;

private:
    QPointer<QWidget> FOwner;
};

} // namespace fw
