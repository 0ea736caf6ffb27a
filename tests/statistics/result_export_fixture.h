#pragma once
// The engine's fixture exam (data/exam.csv, three classes) computed with its data sheet and its
// score tables as the general statistics view shows them, and a progress that records what it was
// told. Shared by the export tests and the export benchmark.

#include "exam_builder.h"

#include "foundation/prompt.h"
#include "statistics/result_export.h"
#include "statistics/score_table.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace fw::sample {

struct TComputedExam {
    std::shared_ptr<TExam> Exam;
    TSheet Data;
    std::vector<std::unique_ptr<TSheet>> Results;
    QStringList Captions;

    TResultExportSource Source() const
    {
        TResultExportSource source;
        source.Exam = Exam.get();
        source.DataSheet = &Data;
        for (const auto &r : Results)
            source.Results.push_back(r.get());
        source.Captions = Captions;
        return source;
    }
};

// The data sheet as typed (numbers as numbers), the exam computed, one score table per entry.
inline TComputedExam ComputeRows(const std::vector<QStringList> &rows)
{
    TComputedExam c;
    for (int r = 0; r < int(rows.size()); ++r)
        for (int col = 0; col < rows[std::size_t(r)].size(); ++col) {
            const QString text = rows[std::size_t(r)][col];
            bool number = false;
            const double value = text.toDouble(&number);
            if (text.isEmpty())
                c.Data.SetColCount(std::max(c.Data.ColCount(), col + 1));
            else if (number)
                c.Data.SetNumber(col, r, value);
            else
                c.Data.SetText(col, r, text);
        }
    c.Data.Merge({0, 0, c.Data.ColCount() - 1, 0});
    c.Exam = BuildExam(rows, DefaultStatsSettings());
    c.Exam->Date = QDateTime(QDate(2026, 3, 7), QTime(9, 30));
    c.Exam->Compute();
    const int entries = c.Exam->ClassCount == 1 ? 1 : int(c.Exam->Classes.size());
    for (int e = 0; e < entries; ++e) {
        auto sheet = std::make_unique<TSheet>();
        FillScoreTable(*sheet, c.Exam->Classes[std::size_t(e)].Stats, c.Exam->Header[1], true, &c.Data);
        c.Results.push_back(std::move(sheet));
        c.Captions << c.Exam->Classes[std::size_t(e)].Name;
    }
    return c;
}

// A progress that keeps its captions and where its bar stands.
class TRecordingProgress final : public IProgress {
public:
    void Start(const QString &caption, int maximum) override
    {
        Captions << caption;
        Maximum = maximum;
        Position = 0;
        Shown = true;
    }
    void SetCaption(const QString &caption) override { Captions << caption; }
    void SetMaximum(int maximum) override { Maximum = maximum; }
    void Step(int by) override { Position += by; }
    void SetPosition(int position) override { Position = position; }
    bool Cancelled() const override { return false; }
    void Finish() override { Shown = false; }

    QStringList Captions;
    int Maximum = 0;
    int Position = 0;
    bool Shown = false;
};

} // namespace fw::sample
