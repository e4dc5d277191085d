// Where a form's children lie: their rows in a tree of boxes, so that the child under the pointer
// and the children in a damaged part are found without a look at every child.
#include "hosted/toolkit/ChildIndex.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "hosted/toolkit/ToolkitAccess.h"

namespace kivo {
namespace {

constexpr int32_t kFanOut = 16;

// A child that can meet anything: one of no width or height never does.
bool Sized(const Control* child)
{
    return child != nullptr && child->width > 0 && child->height > 0;
}

bool Shown(const Control* child)
{
    return child != nullptr && !ToolkitAccess::Has(*child, kHidden);
}

} // namespace

ChildIndex::~ChildIndex()
{
    Release();
    delete[] found_;
}

void ChildIndex::Release()
{
    delete[] order_;
    delete[] boxes_;
    order_ = nullptr;
    boxes_ = nullptr;
    built_ = false;
}

bool ChildIndex::Ready(ChildList& children)
{
    if (built_ && list_ == &children && count_ == children.count) {
        return true;
    }
    Release();
    built_ = Build(children);
    return built_;
}

// The levels over `leaves_`, each a sixteenth of the one below, up to the one box that bounds them
// all; false when there is no memory for them.
bool ChildIndex::MakeLevels()
{
    delete[] boxes_;
    levels_ = 0;
    int32_t total = 0;
    int32_t below = leaves_;
    do {
        int32_t boxes = below / kFanOut + (below % kFanOut != 0 ? 1 : 0);
        boxes = boxes == 0 ? 1 : boxes;
        levelStart_[levels_] = total;
        levelCount_[levels_] = boxes;
        total += boxes;
        ++levels_;
        below = boxes;
    } while (below > 1 && levels_ < kMostLevels);
    boxes_ = new (std::nothrow) Box[total];
    return boxes_ != nullptr;
}

namespace {

constexpr ChildIndex::Box kNoBox{INT64_MAX, INT64_MIN};

void Widen(ChildIndex::Box& box, const Control& child)
{
    box.top = std::min<int64_t>(box.top, child.y);
    box.bottom = std::max(box.bottom, int64_t{child.y} + child.height);
}

void Widen(ChildIndex::Box& box, const ChildIndex::Box& part)
{
    box.top = std::min(box.top, part.top);
    box.bottom = std::max(box.bottom, part.bottom);
}

} // namespace

// The tops of the sized children are usually in list order already, as a launcher's column is: the
// one pass that makes the leaves' boxes in list order sees it. Otherwise the sized children are
// sorted by their tops and the leaves made again in that order.
bool ChildIndex::Build(ChildList& children)
{
    list_ = &children;
    count_ = children.count;
    Pointer<Control>* items = children.items;
    int32_t count = children.count;
    leaves_ = count;
    if (!MakeLevels()) {
        return false;
    }
    // A box may take in more than its children need, never less: children of no size are taken in
    // too (they are never found all the same), which spares the pass two tests a child.
    bool outOfOrder = false;
    int32_t lastTop = INT32_MIN;
    for (int32_t b = 0; b < levelCount_[0]; ++b) {
        Box box = kNoBox;
        const Pointer<Control>* item = items + int64_t{b} * kFanOut;
        const Pointer<Control>* end = items + std::min(count, (b + 1) * kFanOut);
        for (; item < end; ++item) {
            const Control* child = item->pointer;
            if (child == nullptr) {
                continue;
            }
            int32_t top = child->y;
            outOfOrder |= top < lastTop;
            lastTop = top;
            box.top = std::min<int64_t>(box.top, top);
            box.bottom = std::max(box.bottom, int64_t{top} + child->height);
        }
        boxes_[b] = box;
    }
    if (outOfOrder) {
        int32_t sized = 0;
        for (int32_t i = 0; i < count; ++i) {
            sized += Sized(items[i].pointer) ? 1 : 0;
        }
        order_ = new (std::nothrow) int32_t[sized];
        if (order_ == nullptr) {
            return false;
        }
        int32_t next = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (Sized(items[i].pointer)) {
                order_[next++] = i;
            }
        }
        std::sort(order_, order_ + sized, [items](int32_t a, int32_t b) {
            int32_t topA = items[a].pointer->y;
            int32_t topB = items[b].pointer->y;
            return topA < topB || (topA == topB && a < b);
        });
        leaves_ = sized;
        if (!MakeLevels()) {
            return false;
        }
        for (int32_t b = 0; b < levelCount_[0]; ++b) {
            Box box = kNoBox;
            int32_t end = std::min(leaves_, (b + 1) * kFanOut);
            for (int32_t leaf = b * kFanOut; leaf < end; ++leaf) {
                Widen(box, *items[order_[leaf]].pointer);
            }
            boxes_[b] = box;
        }
    }
    for (int32_t level = 1; level < levels_; ++level) {
        const Box* lower = boxes_ + levelStart_[level - 1];
        for (int32_t b = 0; b < levelCount_[level]; ++b) {
            Box box = kNoBox;
            int32_t end = std::min(levelCount_[level - 1], (b + 1) * kFanOut);
            for (int32_t k = b * kFanOut; k < end; ++k) {
                Widen(box, lower[k]);
            }
            boxes_[levelStart_[level] + b] = box;
        }
    }
    return true;
}

template <typename Take>
void ChildIndex::Search(int32_t level, int32_t node, const ClientSpan& span, Take& take) const
{
    const Box& box = boxes_[levelStart_[level] + node];
    if (box.top >= span.bottom || box.bottom <= span.top) {
        return;
    }
    int32_t first = node * kFanOut;
    if (level == 0) {
        int32_t end = std::min(leaves_, first + kFanOut);
        for (int32_t leaf = first; leaf < end; ++leaf) {
            take(order_ != nullptr ? order_[leaf] : leaf);
        }
        return;
    }
    int32_t end = std::min(levelCount_[level - 1], first + kFanOut);
    for (int32_t child = first; child < end; ++child) {
        Search(level - 1, child, span, take);
    }
}

int32_t ChildIndex::ChildAt(ChildList& children, int64_t x, int64_t y)
{
    ClientSpan point{x, y, x + 1, y + 1};
    Pointer<Control>* items = children.items;
    auto holds = [&point, items](int32_t i) {
        const Control* child = items[i].pointer;
        return Sized(child) && Shown(child) && Meets(*child, point);
    };
    if (!Ready(children)) {
        for (int32_t i = children.count - 1; i >= 0; --i) {
            if (holds(i)) {
                return i;
            }
        }
        return -1;
    }
    int32_t topmost = -1;
    auto take = [&topmost, &holds](int32_t i) {
        if (i > topmost && holds(i)) {
            topmost = i;
        }
    };
    Search(levels_ - 1, 0, point, take);
    return topmost;
}

bool ChildIndex::Keep(int32_t index)
{
    if (foundCount_ == foundCapacity_) {
        int32_t capacity = foundCapacity_ == 0 ? 64 : foundCapacity_ * 2;
        auto* grown = new (std::nothrow) int32_t[capacity];
        if (grown == nullptr) {
            return false;
        }
        std::copy(found_, found_ + foundCount_, grown);
        delete[] found_;
        found_ = grown;
        foundCapacity_ = capacity;
    }
    found_[foundCount_++] = index;
    return true;
}

int32_t ChildIndex::Meeting(ChildList& children, const ClientSpan& span, int32_t from, const int32_t*& found)
{
    found = nullptr;
    int32_t rest = std::max(children.count - std::max(from, 0), 0);
    if (!Ready(children)) {
        return rest;
    }
    foundCount_ = 0;
    bool kept = true;
    auto take = [this, from, &kept](int32_t i) {
        if (i >= from && kept) {
            kept = Keep(i);
        }
    };
    Search(levels_ - 1, 0, span, take);
    if (!kept) {
        return rest;
    }
    // Sorted by their tops, the children come out of list order; in list order, they come in it.
    if (order_ != nullptr) {
        std::sort(found_, found_ + foundCount_);
    }
    found = found_;
    return foundCount_;
}

} // namespace kivo
