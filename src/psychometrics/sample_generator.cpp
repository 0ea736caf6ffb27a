/*
 * Builds simulated test samples from an item template. ValidateTemplate checks the template sheet
 * (row 0 item numbers, row 1 full scores, row 2 item kinds) and the run's inputs, and only then
 * fills a TSampleData. GenerateSample draws each examinee from that data with GenerateExaminee and
 * can sort them by total. WriteSampleSheet writes the result as a score sheet with "n~s" item
 * titles.
 */
#include "psychometrics/sample_generator.h"

#include "foundation/number_format.h"
#include "foundation/text_routines.h"
#include "psychometrics/factor_sheets.h"

#include <algorithm>

namespace fw {

namespace {

// Full scores of the nine subjective items 17..25; with 16 choice items of 3 points the template
// totals 48 + 102 = 150.
constexpr int kBuiltInSubjective[] = {9, 9, 10, 10, 12, 12, 12, 14, 14};

QString Digits(int value)
{
    return FormatFloat("0", value);
}

} // namespace

void LoadBuiltInTemplate(TSheet &sheet)
{
    sheet.Clear();
    sheet.SetColCount(25);
    sheet.SetRowCount(3);
    for (int i = 0; i < 25; ++i) {
        // The first 16 columns are single choice. kBuiltInSubjective is indexed only for i >= 16,
        // because the conditional evaluates just one branch.
        const bool choice = i < 16;
        HeadingCell(sheet, i, 0, Digits(i + 1));
        sheet.SetText(i, 1, Digits(choice ? 3 : kBuiltInSubjective[i - 16]));
        sheet.SetText(i, 2, Digits(choice ? ikSingleChoice : ikSubjective));
    }
}

bool TemplateCellsAreDigits(const TSheet &sheet)
{
    // An empty sheet passes, since no cell is checked.
    for (int r = 0; r < sheet.RowCount(); ++r)
        for (int c = 0; c < sheet.ColCount(); ++c)
            if (!IsDigitString(sheet.DisplayText(c, r).trimmed()))
                return false;
    return true;
}

bool ValidateTemplate(TSheet &sheet, const TSampleInput &input, TSampleData &settings, QString &message)
{
    message.clear();
    const int cols = sheet.ColCount();
    const int rows = sheet.RowCount();
    const QString countText = input.CountText.trimmed();
    bool countOk = false;
    // The count is read only when it is all digits, so signs, inner spaces or decimals fail. A run
    // too long for toLongLong leaves countOk false and is reported as a missing count.
    const qlonglong count = IsDigitString(countText) ? countText.toLongLong(&countOk) : 0;
    // The checks run in order, and the first failing one sets the message.
    if (rows < 3 || cols < 2) {
        message = QStringLiteral("表格没有录入数据");
    } else if (!countOk || count <= 0) {
        message = QStringLiteral("请输入生成样本数");
    } else if (count > kMaxSampleCount) {
        message = QStringLiteral("生成样本数不能超过100000");
    } else if (count * cols > kMaxSampleCells) {
        // count is at most 100000 here, so the 64-bit product cannot overflow; 100000 examinees
        // over 31 items make 3100000 cells and are refused.
        message = QStringLiteral("样本过大：人数×题数不能超过3000000");
    } else {
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) {
                if (sheet.Cell(c, r).Font.Color == clRed)
                    sheet.CellAt(c, r).Font.Color = clNone;
                const QString text = sheet.DisplayText(c, r).trimmed();
                const QString place = ColumnName(c) + Digits(r + 1);
                if (!IsDigitString(text)) {
                    sheet.CellAt(c, r).Font.Color = clRed;
                    message += place + QStringLiteral(":数据不合法\r");
                } else if (r == 2 && text != "1" && text != "2" && text != "3") {
                    sheet.CellAt(c, r).Font.Color = clRed;
                    message += place + QStringLiteral(":题目类型有误\r");
                }
            }
        if (message.isEmpty()) {
            TSampleData data;
            data.ItemCount = cols;
            data.Count = int(count);
            data.Prefix = input.Prefix;
            bool ok = true;
            // A full score too large for int fails toInt and stops the loop. settings stays
            // untouched unless every column parsed.
            for (int c = 0; c < cols && ok; ++c) {
                bool scoreOk = false;
                const int full = sheet.DisplayText(c, 1).trimmed().toInt(&scoreOk);
                ok = scoreOk;
                data.FullScores.push_back(full);
                data.Kinds.push_back(sheet.DisplayText(c, 2).trimmed().toInt());
            }
            for (int k = 0; k < 4; ++k)
                data.Difficulty[std::size_t(k)] = input.Positions[std::size_t(k)] / 100.0;
            data.Sorted = input.Sorted;
            if (ok)
                settings = std::move(data);
            else
                message = QStringLiteral("数据有误");
        }
    }
    message = message.trimmed();
    return message.isEmpty();
}

TResultData GenerateExaminee(const TSampleData &settings, IUniformRandom &random)
{
    const double d0 = settings.Difficulty[0], d1 = settings.Difficulty[1];
    const double d2 = settings.Difficulty[2], d3 = settings.Difficulty[3];
    TResultData result;
    result.Scores.resize(std::size_t(settings.ItemCount));
    const double u0 = random.Random();
    // One draw per examinee picks a branch for all of its items: branchA holds when u0 <= 1 - d0,
    // and the other branch turns each item's thresholds around.
    const bool branchA = 1 - d0 >= u0;
    for (int i = 0; i < settings.ItemCount; ++i) {
        const int s = settings.FullScores[std::size_t(i)];
        // h is half the full score rounded down, so 5 gives 2.
        const int h = s / 2;
        const double u = random.Random();
        int score = 0;
        switch (settings.Kinds[std::size_t(i)]) {
        case ikSingleChoice:
            // With d1 = 0.3, branchA gives full marks when u >= 0.3, and the other branch only
            // when u >= 0.7.
            score = branchA ? (u >= d1 ? s : 0) : (u < 1 - d1 ? 0 : s);
            break;
        case ikMultipleChoice:
            // A second draw is taken only when the item is not scored 0, so the number of draws
            // per examinee varies with the outcomes.
            if (branchA ? u < d2 / 2 : u < (1 - d2) / 2)
                score = 0;
            else if (const double u2 = random.Random(); branchA)
                score = u2 >= d2 ? s : h;
            else
                score = u2 < 1 - d2 ? h : s;
            break;
        // Kind 3 and any other kind value land here.
        default:
            if (branchA)
                score = u >= d3 ? random.RandomInt(h, s + 1) : random.RandomInt(0, h);
            else
                score = u < 1 - d3 ? random.RandomInt(0, h) : random.RandomInt(h, s + 1);
            break;
        }
        result.Scores[std::size_t(i)] = score;
        result.Total += score;
    }
    return result;
}

std::vector<TResultData> GenerateSample(const TSampleData &settings, IUniformRandom &random)
{
    std::vector<TResultData> sample;
    // max keeps a negative Count from turning into a huge size_t for reserve.
    sample.reserve(std::size_t(std::max(settings.Count, 0)));
    for (int n = 0; n < settings.Count; ++n)
        sample.push_back(GenerateExaminee(settings, random));
    if (settings.Sorted)
        std::stable_sort(sample.begin(), sample.end(),
                         [](const TResultData &a, const TResultData &b) { return a.Total > b.Total; });
    return sample;
}

void WriteSampleSheet(TSheet &sheet, const TSampleData &settings, const std::vector<TResultData> &sample)
{
    sheet.Clear();
    const int n = int(sample.size());
    sheet.SetColCount(settings.ItemCount + 1);
    sheet.SetRowCount(n + 1);
    HeadingCell(sheet, 0, 0, QStringLiteral("考号"));
    for (int c = 1; c <= settings.ItemCount; ++c)
        HeadingCell(sheet, c, 0, Digits(c) + "~" + Digits(settings.FullScores[std::size_t(c - 1)]));
    for (int r = 0; r < n; ++r) {
        // The last cell first: the row is sized once.
        for (int c = settings.ItemCount; c >= 1; --c)
            sheet.SetNumber(c, r + 1, sample[std::size_t(r)].Scores[std::size_t(c - 1)]);
        // Labels number rows after any sorting; prefix "A" gives A1 to the first row written.
        sheet.SetText(0, r + 1, settings.Prefix + Digits(r + 1));
    }
}

} // namespace fw
