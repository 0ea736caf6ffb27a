#pragma once
// The raw data page of a saved test: its RawData rows in sheet order, the first giving the title,
// the second the column titles. TWebService::RawDataPage lives here.

#include <QString>
#include <QStringList>

namespace fw {

// The cells of a saved row: cut at the reserved character, a trailing empty cell dropped.
QStringList SplitRawRow(QString rowData);

} // namespace fw
