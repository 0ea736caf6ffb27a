// The score tables of a generated 30,000-student exam (30 classes, 9 subjects) are compared cell
// for cell, values and formats read through the sheet's public interface, with digests recorded in
// data/score_tables_30000.sha256. FW_WRITE_SCORE_DIGESTS=1 writes that file anew.

#include "exam_generator.h"
#include "statistics/score_sheet_exam.h"
#include "statistics/score_table.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <bit>
#include <cstdint>

using namespace fw;
using fw::test::GeneratedExamSheet;

namespace {

// Every message the parser shows counts as a test failure, but the prompt still answers OK so the
// parse can go on and report all of them.
class TQuietPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &text, TMsgButtons) override
    {
        ADD_FAILURE() << text.toStdString();
        return TMsgResult::OK;
    }
};

// Each value is turned into bytes followed by '|', so neighbouring values cannot run together. For
// example, Add(12) then Add(3) gives "12|3|", which differs from "1|23|". Hex() then hashes
// everything gathered so far.
class TDigest {
public:
    void Add(const QString &s) { Bytes(s.toUtf8()); }
    void Add(std::int64_t v) { Bytes(QByteArray::number(qlonglong(v))); }
    // Doubles enter as their raw 64-bit pattern in hexadecimal, so any bit difference changes the
    // digest (0.0 and -0.0 differ too) and no decimal rounding hides it.
    void Add(double v) { Bytes(QByteArray::number(qulonglong(std::bit_cast<std::uint64_t>(v)), 16)); }
    QByteArray Hex() const { return QCryptographicHash::hash(bytes_, QCryptographicHash::Sha256).toHex(); }

private:
    void Bytes(const QByteArray &b)
    {
        bytes_ += b;
        bytes_ += '|';
    }
    QByteArray bytes_;
};

void AddBorder(TDigest &d, const TBorder &b)
{
    d.Add(std::int64_t(b.Style));
    d.Add(std::int64_t(b.Color));
}

// The order of the Add calls defines the digest. Reordering them or adding a field changes every
// digest, and the recorded file must then be written again.
QByteArray SheetDigest(const TSheet &s)
{
    TDigest d;
    d.Add(s.Name());
    d.Add(s.Title());
    for (const int v : {int(s.ReadOnly()), s.ColCount(), s.RowCount(), s.TitleRows(), s.TitleCols(),
                        int(s.TitleColor()), s.DefaultColWidth(), s.DefaultRowHeight(), s.Margin(sdLeft),
                        s.Margin(sdTop), s.Margin(sdRight), s.Margin(sdBottom), int(s.PrintGridLines()),
                        int(s.PrintTitles())})
        d.Add(std::int64_t(v));
    // Title columns have the negative indices from -TitleCols() to -1, so this loop covers them
    // before the data columns. A width that is not the column's own is recorded as -1, so an
    // explicit width equal to the default still differs from the default.
    for (int c = -s.TitleCols(); c < s.ColCount(); ++c) {
        d.Add(std::int64_t(s.HasOwnColWidth(c) ? s.ColWidth(c) : -1));
        d.Add(std::int64_t(s.ColHidden(c)));
    }
    for (int r = -s.TitleRows(); r < s.RowCount(); ++r) {
        d.Add(std::int64_t(s.HasOwnRowHeight(r) ? s.RowHeight(r) : -1));
        d.Add(std::int64_t(s.RowHidden(r)));
    }
    for (const TCellRange &span : s.Spans())
        for (const int v : {span.Left, span.Top, span.Right, span.Bottom})
            d.Add(std::int64_t(v));
    // Cells equal to a default-constructed cell are skipped. Every other cell is added after its
    // coordinates, so moving a value to another cell changes the digest.
    const TCell blank;
    for (int r = -s.TitleRows(); r < s.RowCount(); ++r) {
        for (int c = -s.TitleCols(); c < s.ColCount(); ++c) {
            const TCell &cell = s.Cell(c, r);
            if (cell == blank)
                continue;
            d.Add(std::int64_t(c));
            d.Add(std::int64_t(r));
            d.Add(std::int64_t(cell.Kind));
            d.Add(cell.Number);
            d.Add(cell.Text);
            d.Add(cell.Format);
            d.Add(cell.DisplayText());
            const TFont &f = cell.Font;
            d.Add(f.Name);
            for (const int v : {f.Size, int(f.Bold), int(f.Italic), int(f.Underline), int(f.StrikeOut), int(f.Color),
                                int(cell.Fill), int(cell.HAlign), int(cell.VAlign), cell.Picture.Width,
                                cell.Picture.Height})
                d.Add(std::int64_t(v));
            for (const TBorder &b : cell.Borders)
                AddBorder(d, b);
            // The picture bytes enter only as their own SHA-256 in hex, not as raw data.
            d.Add(QString::fromLatin1(QCryptographicHash::hash(cell.Picture.Data, QCryptographicHash::Sha256).toHex()));
            d.Add(cell.Hyperlink);
        }
    }
    return d.Hex();
}

TEST(ScoreTableDigest, ThirtyThousandStudentsGiveTheRecordedTables)
{
    TSheet sheet = GeneratedExamSheet(30000, 30);
    TQuietPrompt prompt;
    // ComputeMode is global state. It is set to 0 here so that a value left by another test does
    // not carry into this parse.
    ComputeMode = 0;
    TExam exam;
    ASSERT_TRUE(ParseDataSheet(sheet, exam, prompt, {}, {}));
    exam.Compute();
    // The 31 entries are the grade at index 0 (as the failure message labels it) and the 30
    // classes.
    ASSERT_EQ(exam.Classes.size(), 31u);

    QByteArrayList digests;
    for (const TExamClass &entry : exam.Classes) {
        TSheet table;
        FillScoreTable(table, entry.Stats, exam.Header[1], true, &sheet);
        digests << SheetDigest(table);
    }

    const QString path = QStringLiteral(FW_TEST_DATA "/score_tables_30000.sha256");
    // In write mode the digests are stored one per line with a closing newline, and the test
    // returns without comparing anything.
    if (qEnvironmentVariableIntValue("FW_WRITE_SCORE_DIGESTS") == 1) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(digests.join('\n') + '\n');
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // trimmed() drops the closing newline, so the split gives exactly one entry per table.
    const QByteArrayList recorded = in.readAll().trimmed().split('\n');
    ASSERT_EQ(recorded.size(), digests.size());
    for (qsizetype i = 0; i < digests.size(); ++i)
        EXPECT_EQ(digests[i], recorded[i]) << "table " << i << (i == 0 ? " (the grade)" : "");
}

} // namespace
