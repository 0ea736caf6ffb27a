#pragma once
// The page templates as the program keeps them: the rows of table WebPage in Misc.db.

#include "web/web_service.h"

namespace fw {

class TSqliteDataBase;

class TMiscDbTemplateSource final : public ITemplateSource {
public:
    // The database outlives the source.
    explicit TMiscDbTemplateSource(TSqliteDataBase &miscDb) : db_(miscDb) {}
    // The Content of the first row with that template set and file name; empty when there is none
    // or the query fails (logged by the database).
    QString LoadTemplate(const QString &templateName, const QString &fileName) override;

private:
    TSqliteDataBase &db_;
};

} // namespace fw
