#pragma once
// The reference-table views by their names, for the main window's view factory.

#include "foundation/prompt.h"

#include <QString>

class QWidget;

namespace fw {

// "frmTDistribution", "frmStanine" ...; nullptr for a name that is not a table view.
QWidget *CreateTableView(const QString &name, IPrompt &prompt, QWidget *parent);

} // namespace fw
