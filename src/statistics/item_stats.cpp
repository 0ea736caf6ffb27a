/*
 * Turns a score matrix into per-item statistics and a test reliability, maps shown values to
 * colours and supplies fixed rating tables. Compute reads Scores, whose last row holds each
 * column's points, and walks every item column plus the total column once. In that one pass it
 * fills Mean, SD, Difficulty, Discrimination and Reliability. The colour functions and tables only
 * read what they are given.
 */
#include "statistics/item_stats.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "foundation/stats.h"

namespace fw {

int ItemGroupSize(int students)
{
    // Rounds 27 % of the students up in integer arithmetic: 10 students give (270 + 99) / 100 = 3,
    // and 100 give 27. Zero or negative counts give 0.
    return students <= 0 ? 0 : (27 * students + 99) / 100;
}

bool TBaseStats::Compute()
{
    const int n = StudentCount();
    const int k = ItemCount();
    GroupSize = ItemGroupSize(n);
    // Results are cleared and sized to k before any work, so an item-less matrix still leaves
    // zero-filled vectors and no reliability.
    Reliability.reset();
    Difficulty.assign(k, 0.0);
    Discrimination.assign(k, 0.0);
    Mean.assign(k, 0.0);
    SD.assign(k, 0.0);
    if (k <= 0)
        return true;

    // Row n is the points row, one past the last student.
    const std::vector<double> &points = Scores[n];
    std::vector<double> column(n);
    double itemVariances = 0.0;
    double totalVariance = 0.0;
    // The loop runs to k inclusive. Column k is the total, whose variance is alpha's denominator;
    // it gets no item statistics.
    for (int i = 0; i <= k; ++i) {
        double sum = 0.0, upper = 0.0, lower = 0.0;
        for (int r = 0; r < n; ++r) {
            const double v = Scores[r][i];
            column[r] = v;
            sum += v;
            // The first GroupSize rows form the upper group and the last GroupSize rows the lower
            // group. With few students the two groups may overlap.
            if (r < GroupSize)
                upper += v;
            if (r >= n - GroupSize)
                lower += v;
        }
        const bool isItem = i < k;
        // An item worth zero points keeps zero statistics, so no division by its points happens.
        const bool hasPoints = isItem && !IsZeroValue(points[i]);
        TMomentResult moment;
        double variance = 0.0;
        if (Moment(column, moment)) {
            variance = moment.Variance;
            if (hasPoints)
                SD[i] = moment.StdDev;
        }
        if (isItem)
            itemVariances += variance;
        else
            totalVariance = variance;
        if (hasPoints && n > 0) {
            Mean[i] = sum / n;
            Difficulty[i] = sum / n / points[i];
            // The difference of the group means, scaled to the item's points: points 5, upper mean
            // 4 and lower mean 2 give 0.4.
            Discrimination[i] = (upper / GroupSize - lower / GroupSize) / points[i];
        }
    }
    if (k >= 2 && !IsZeroValue(totalVariance))
        Reliability = (1.0 - itemVariances / totalVariance) * k / (k - 1);
    return true;
}

QString TBaseStats::ReliabilityText(const QString &mask) const
{
    return Reliability ? FormatFloat(mask, *Reliability) : QStringLiteral("—");
}

TColor DifficultyColor(double difficulty)
{
    // Compared with tolerance, so 0.3 and 0.7 themselves are green, while 0.75 is red.
    return LessValue(difficulty, 0.3) || GreaterValue(difficulty, 0.7) ? clRed : clGreen;
}

TColor DiscriminationColor(double discrimination)
{
    if (GreaterOrSame(discrimination, 0.3))
        return clGreen;
    return GreaterOrSame(discrimination, 0.2) ? clBlue : clRed;
}

TColor ReliabilityColor(const std::optional<double> &reliability)
{
    if (!reliability)
        return clNone;
    if (GreaterOrSame(*reliability, 0.7))
        return clGreen;
    return GreaterOrSame(*reliability, 0.5) ? clBlue : clRed;
}

const std::vector<TExplain> &ReliabilityRatings()
{
    // Built once on the first call and returned by reference, so callers may keep the reference.
    static const std::vector<TExplain> rows = {
        {"[0.9,1)", "信度很好，达到最好的标准化考试水平。"},
        {"[0.8,0.9)", "对学习考试而言，非常好。"},
        {"[0.7,0.8)", "对学习测试而言，大部分试题很好，可能少数试题需要改进。"},
        {"[0.6,0.7)", "信度稍低，需要补充其他测验以确定分数或等次。部分试题需要改进。"},
        {"[0.5,0.6)", "信度低，建议对试卷进行修改(如果试题数多于10道)。需要补充其他试卷来可靠地确定分数或等次。"},
        {"(< 0,0.5)", "信度差。考试基本无效，需要修改。"},
    };
    return rows;
}

const std::vector<TExplain> &DifficultyRatings()
{
    static const std::vector<TExplain> rows = {
        {"客观题", "“四选一”选择题的适宜难度为0.7左右。"},
        {"是非题", "适宜难度为0.85左右。"},
        {"主观题", "猜测成功率低，适宜难度为0.5左右。"},
        {"整卷", "若试题相关性很高可在0.01至0.99全距间作均匀分布，否则难度可以围绕0.5形成窄全距分布。"},
    };
    return rows;
}

const std::vector<TExplain> &DiscriminationRatings()
{
    static const std::vector<TExplain> rows = {
        {"0.40 以上", "优秀"},
        {"[0.3,0.4)", "良好，如能改进更好。"},
        {"[0.2,0.3)", "尚可，用时需要作改进。"},
        {"0.19 以下", "劣，必须淘汰或改进以提高区分度后方可使用。"},
    };
    return rows;
}

} // namespace fw
