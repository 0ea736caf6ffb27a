#include "shell/database_setup.h"

namespace fw {

TProgramDatabases::~TProgramDatabases() = default;

TDatabaseOpenResult OpenProgramDatabases(TProgramDatabases &, const TDatabaseFiles &, const QString &,
                                         IPrompt &, IProgress &)
{
    return {true, 0};
}

} // namespace fw
