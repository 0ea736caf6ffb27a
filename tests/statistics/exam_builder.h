/*
 * BuildExam scans the title row once to find the subject columns and the first column of each
 * known info title, then trims every data row and groups the rows by class cell in order of first
 * appearance. Classes[0] always gets every row; Classes[1] onward get their own rows and settings
 * only when there is more than one class. ReadCsv supplies such sheets from a comma-separated
 * file.
 */
#pragma once
// Builds an exam from sheet rows the way the score-sheet loader does (no checks): row 0 the exam
// name, row 1 the column titles, then one student a row. Used by the tests and the benchmarks.

#include "statistics/exam.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace fw::sample {

// An unopenable file gives no rows; blank lines are skipped and fields are split on every comma,
// with no quoting.
inline std::vector<QStringList> ReadCsv(const QString &path)
{
    std::vector<QStringList> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            rows.push_back(QString::fromUtf8(line.trimmed()).split(QLatin1Char(',')));
    return rows;
}

inline std::shared_ptr<TExam> BuildExam(const std::vector<QStringList> &sheet, const TStatsSettings &settings)
{
    auto exam = std::make_shared<TExam>();
    exam->Settings = settings;
    exam->Name = sheet.at(0).value(0).trimmed();
    exam->Header = {sheet.at(0), sheet.at(1)};
    int number = -1, cls = -1, name = -1, sex = -1, first = -1;
    double totalFull = 0;
    const QStringList &titles = sheet.at(1);
    for (int c = 0; c < titles.size(); ++c) {
        const QString t = titles[c].trimmed();
        // A title counts as a subject only when '~' appears after its first character; the text
        // after it is read as the full score.
        if (t.indexOf(QLatin1Char('~')) > 0) {
            if (first < 0)
                first = c;
            const QStringList parts = t.split(QLatin1Char('~'));
            TExamSubject s{parts[0], parts[1].toDouble(), 0};
            s.SchemeIndex = settings.FindScheme(s.FullScore);
            totalFull += s.FullScore;
            exam->Subjects.push_back(s);
        } else if ((t == QStringLiteral("学号") || t == QStringLiteral("考号")) && number < 0) {
            number = c;
        } else if ((t == QStringLiteral("班级") || t == QStringLiteral("班别")) && cls < 0) {
            cls = c;
        } else if (t == QStringLiteral("姓名") && name < 0) {
            name = c;
        } else if (t == QStringLiteral("性别") && sex < 0) {
            sex = c;
        }
    }
    exam->SubjectCount = int(exam->Subjects.size());
    QStringList classList;
    QHash<QString, int> entryOf;
    std::vector<QStringList> rows;
    for (std::size_t r = 2; r < sheet.size(); ++r) {
        QStringList cells;
        for (const QString &cell : sheet[r])
            cells << cell.trimmed();
        // Class numbers are 1-based so they index Classes directly; without a class column every
        // row falls into one class named by an empty text.
        if (!entryOf.contains(cells.value(cls))) {
            classList << cells.value(cls);
            entryOf.insert(cells.value(cls), int(classList.size()));
        }
        rows.push_back(cells);
    }
    exam->ClassCount = int(classList.size());
    exam->Classes.resize(std::size_t(classList.size()) + 1);
    // StudentCount is taken from Rows, so Rows must be filled before setUp runs.
    auto setUp = [&](TGeneralStats &st) {
        st.TotalFullScore = totalFull;
        st.StudentCount = int(st.Rows.size());
        st.FirstScoreColumn = first;
        st.ClassColumn = cls;
        st.NameColumn = name;
        st.SexColumn = sex;
        st.NumberColumn = number;
        st.SetSubjectCount(exam->SubjectCount);
        for (int k = 0; k < exam->SubjectCount; ++k) {
            const TExamSubject &es = exam->Subjects[std::size_t(k)];
            TSubject &s = st.Subjects[std::size_t(k)];
            s.SetScheme(es.SchemeIndex, settings.ScoreSchemes[std::size_t(es.SchemeIndex)]);
            s.Name = es.Name;
            s.FullScore = es.FullScore;
        }
    };
    exam->Classes[0].Stats.Rows = rows;
    setUp(exam->Classes[0].Stats);
    for (int c = 1; c <= exam->ClassCount; ++c)
        exam->Classes[std::size_t(c)].Name = classList[c - 1];
    if (exam->ClassCount > 1) {
        for (const QStringList &row : rows)
            exam->Classes[std::size_t(entryOf.value(row.value(cls)))].Stats.Rows.push_back(row);
        for (int c = 1; c <= exam->ClassCount; ++c)
            setUp(exam->Classes[std::size_t(c)].Stats);
    }
    // A single class names the whole-sheet entry after itself; several classes name it 全年级.
    exam->Classes[0].Name = exam->ClassCount == 1 ? classList[0] : QStringLiteral("全年级");
    return exam;
}

} // namespace fw::sample
