#pragma once
// Reply bodies of pages built from the published exam, kept for the requests that follow. Every
// body held was built from one exam and one frame (what else went into it: template, header,
// day); a request that brings another exam or another frame finds nothing, and storing for it
// empties the cache first, so a body is never served for an exam other than the one the request
// found published. Bounded in bodies and bytes; the handler threads share it.

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace fw {

class TExam;

class TExamPageCache {
public:
    static constexpr std::size_t kMaxBodies = 64;
    static constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

    // Which page of the exam (the request's parameters that choose it).
    struct TKey {
        int Table = 0;
        int Class = 0;
        bool operator==(const TKey &) const = default;
    };

    // True, with the body, when a body of this page was stored for this exam and frame.
    bool Find(const std::weak_ptr<const TExam> &exam, const QStringList &frame, TKey key, QByteArray &body) const;
    // Keeps the body built from this exam and frame.
    void Store(const std::weak_ptr<const TExam> &exam, const QStringList &frame, TKey key, const QByteArray &body);
    void Clear();

private:
    bool Holds(const std::weak_ptr<const TExam> &exam, const QStringList &frame) const;

    mutable std::mutex lock_;
    // The exam is watched, not kept: an exam nobody publishes any more is freed as before.
    std::weak_ptr<const TExam> exam_;
    bool empty_ = true;
    QStringList frame_;
    std::vector<std::pair<TKey, QByteArray>> bodies_;
    qsizetype bytes_ = 0;
};

} // namespace fw
