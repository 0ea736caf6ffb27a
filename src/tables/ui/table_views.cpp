#include "tables/ui/table_views.h"

#include "tables/ui/critical_table_view.h"

namespace fw {

QWidget *CreateTableView(const QString &name, IPrompt &prompt, QWidget *parent)
{
    return CreateCriticalTableView(name, prompt, parent);
}

} // namespace fw
