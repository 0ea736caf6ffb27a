/*
 * Loads expected.tsv into a map from key to value text and reads single numeric figures from it. A
 * missing file, key or unparsable number records a gtest failure instead of stopping the test.
 */
#pragma once
// The independent figures of the fixture exam (data/expected.tsv, written by data/expected.R):
// "entry|subject|figure" keys, one value each.

#include "foundation/number_format.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <map>

namespace fw::sample {

inline std::map<QString, QString> ExpectedFigures()
{
    std::map<QString, QString> figures;
    QFile f(QStringLiteral(FW_TEST_DATA "/expected.tsv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int tab = int(line.indexOf('\t'));
        // tab > 0 drops lines with no tab and lines that start with one, so no empty key is
        // stored; a key seen twice keeps its last value.
        if (tab > 0)
            figures[QString::fromUtf8(line.left(tab))] = QString::fromUtf8(line.mid(tab + 1));
    }
    return figures;
}

inline double ExpectedFigure(const std::map<QString, QString> &figures, const QString &key)
{
    const auto it = figures.find(key);
    EXPECT_NE(it, figures.end()) << key.toStdString();
    // After a failure has been recorded, a missing or unparsable figure reads as 0.
    double v = 0;
    if (it != figures.end()) {
        EXPECT_TRUE(ParseFloat(it->second, v)) << key.toStdString();
    }
    return v;
}

} // namespace fw::sample
