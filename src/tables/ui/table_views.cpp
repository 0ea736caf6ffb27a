/*
 * Maps a view name to a new reference-table view, trying the critical tables, then the value
 * tables, then the normal-curve and random-digit views.
 */
#include "tables/ui/table_views.h"

#include "tables/ui/critical_table_view.h"
#include "tables/ui/normal_curve_view.h"
#include "tables/ui/random_digits_view.h"
#include "tables/ui/value_table_view.h"

namespace fw {

QWidget *CreateTableView(const QString &name, IPrompt &prompt, QWidget *parent)
{
    // The first factory that knows the name wins; only the critical tables get the prompt, and the
    // last two views use the system clipboard.
    if (QWidget *view = CreateCriticalTableView(name, prompt, parent))
        return view;
    if (QWidget *view = CreateValueTableView(name, parent))
        return view;
    if (name == QLatin1String("frmNCArea"))
        return new TfrmNCArea(SystemClipboard(), parent);
    if (name == QLatin1String("frmRandNum"))
        return new TfrmRandNum(SystemClipboard(), parent);
    return nullptr;
}

} // namespace fw
