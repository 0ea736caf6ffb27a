// Encoding and decoding student names, as the pages, replies and CSV exports do for every cell.
#include "foundation/text_codec.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Sets how many names are generated and the per-pass item count, so the rate is names per second.
constexpr int kNames = 100000;

// Built once and shared by all four benchmarks. Seed 7 makes the list repeatable. Each name is one
// family character followed by one or two given characters, so every name is two or three
// characters long.
const QStringList &Names()
{
    static const QStringList names = [] {
        const QString family = QStringLiteral("张王李赵刘陈杨黄吴周徐孙马朱胡郭何高林罗");
        const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂喆");
        std::mt19937 gen(7);
        QStringList list;
        list.reserve(kNames);
        for (int i = 0; i < kNames; ++i) {
            // Indexing by QChar works here because every character in both strings is a single
            // UTF-16 unit.
            QString name(family[gen() % family.size()]);
            // gen() % 2 yields 0 or 1, so n is 1 or 2.
            for (unsigned k = 0, n = 1 + gen() % 2; k < n; ++k)
                name += given[gen() % given.size()];
            list.append(name);
        }
        return list;
    }();
    return names;
}

void EncodeGb18030(benchmark::State &state)
{
    for (auto _ : state)
        for (const QString &n : Names())
            benchmark::DoNotOptimize(fw::ToGB18030(n));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(EncodeGb18030);

void EncodeGbkHtml(benchmark::State &state)
{
    for (auto _ : state)
        for (const QString &n : Names())
            benchmark::DoNotOptimize(fw::ToGbkHtml(n));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(EncodeGbkHtml);

// The names are encoded once before timing, so only decoding is measured, and on bytes the encoder
// itself produced.
void DecodeGb18030(benchmark::State &state)
{
    std::vector<QByteArray> encoded;
    for (const QString &n : Names())
        encoded.push_back(fw::ToGB18030(n));
    for (auto _ : state)
        for (const QByteArray &b : encoded)
            benchmark::DoNotOptimize(fw::FromGB18030(b));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(DecodeGb18030);

// The input comes from toUtf8 on the same names, so every buffer this benchmark decodes is UTF-8.
void DecodeUtf8OrGbk(benchmark::State &state)
{
    std::vector<QByteArray> encoded;
    for (const QString &n : Names())
        encoded.push_back(n.toUtf8());
    for (auto _ : state)
        for (const QByteArray &b : encoded)
            benchmark::DoNotOptimize(fw::DecodeUtf8OrGbk(b));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(DecodeUtf8OrGbk);

} // namespace
