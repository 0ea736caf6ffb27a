/*
 * Find and Store each take the lock and first ask Holds whether the cache belongs to the given
 * exam and frame. Store resets the cache to that exam and frame when it does not, or when the new
 * body would pass the count or byte bound. It then adds the body unless its key is already held.
 * Clear returns the cache to empty.
 */
#include "web/page_cache.h"

#include <algorithm>

namespace fw {

// The weak pointer keeps the exam's control block, so no later exam can take its place here.
bool TExamPageCache::Holds(const std::weak_ptr<const TExam> &exam, const QStringList &frame) const
{
    // When owner_before is false both ways, the two weak pointers share one control block. empty_
    // is needed because two empty weak pointers also compare equal that way.
    return !empty_ && !exam_.owner_before(exam) && !exam.owner_before(exam_) && frame_ == frame;
}

bool TExamPageCache::Find(const std::weak_ptr<const TExam> &exam, const QStringList &frame, TKey key,
                          QByteArray &body) const
{
    std::lock_guard lock(lock_);
    if (!Holds(exam, frame))
        return false;
    const auto it = std::find_if(bodies_.begin(), bodies_.end(), [key](const auto &b) { return b.first == key; });
    if (it == bodies_.end())
        return false;
    body = it->second;
    return true;
}

void TExamPageCache::Store(const std::weak_ptr<const TExam> &exam, const QStringList &frame, TKey key,
                           const QByteArray &body)
{
    // A body larger than the whole byte bound could not fit even in an empty cache, so it is never
    // kept.
    if (body.size() > kMaxBytes)
        return;
    std::vector<std::pair<TKey, QByteArray>> dropped;   // freed outside the lock
    std::lock_guard lock(lock_);
    // Overflow drops every body, not just the oldest: with 64 bodies held, the 65th empties the
    // cache and becomes its only entry.
    if (!Holds(exam, frame) || bodies_.size() >= kMaxBodies || bytes_ + body.size() > kMaxBytes) {
        dropped.swap(bodies_);
        bytes_ = 0;
        exam_ = exam;
        frame_ = frame;
        empty_ = false;
    }
    // An existing key keeps its first body, and bytes_ stays unchanged.
    if (std::any_of(bodies_.begin(), bodies_.end(), [key](const auto &b) { return b.first == key; }))
        return;
    bodies_.emplace_back(key, body);
    bytes_ += body.size();
}

void TExamPageCache::Clear()
{
    std::vector<std::pair<TKey, QByteArray>> dropped;
    std::lock_guard lock(lock_);
    dropped.swap(bodies_);
    bytes_ = 0;
    exam_.reset();
    frame_.clear();
    empty_ = true;
}

} // namespace fw
