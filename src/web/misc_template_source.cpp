/*
 * Reads a page template's text from table WebPage by template set and file name; when several rows
 * match, the one with the lowest rowid wins.
 */
#include "web/misc_template_source.h"

#include "storage/sqlite_database.h"

namespace fw {

QString TMiscDbTemplateSource::LoadTemplate(const QString &templateName, const QString &fileName)
{
    return db_.GetString(QStringLiteral("select Content from WebPage where TemplateName=? and Filename=? order by rowid limit 1"),
                         {templateName, fileName});
}

} // namespace fw
