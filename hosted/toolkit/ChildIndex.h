// Where a form's children lie: their rows in a tree of boxes, so that the child under the pointer
// and the children in a damaged part are found without a look at every child.
#pragma once

#include <cstdint>

#include "core/ArrayList.h"
#include "core/Pointer.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "platform/Control.h"

namespace kivo {

using System::Kivo::Forms::Control;
using ChildList = System::Collections::ArrayList<Pointer<Control>>;

class ChildIndex {
public:
    ChildIndex() = default;
    ~ChildIndex();
    ChildIndex(const ChildIndex&) = delete;
    ChildIndex& operator=(const ChildIndex&) = delete;

    // The list or a child's bounds changed: the index is made again when it is next used.
    // FIXME: bounds written straight into the fields of a child already in the list are seen only
    // after the next change the toolkit is told of; a launcher writes them before it adds the child.
    void Outdate()
    {
        built_ = false;
        ++changes_;
    }
    // Grows at every change, so that a walk over what was found can tell it is out of date.
    uint32_t Changes() const { return changes_; }

    // The index in `children` of the topmost shown child (the last in the list) whose bounds hold the
    // point, in client coordinates; -1 when none does.
    int32_t ChildAt(ChildList& children, int64_t x, int64_t y);

    // The children from `from` on whose bounds may meet `span`, in list order: `found` then holds
    // their indices and the count is returned. When the index cannot be had, `found` is null and
    // the count takes in every child from `from` on. Each must still be tested; the indices hold
    // until the next call or change.
    int32_t Meeting(ChildList& children, const ClientSpan& span, int32_t from, const int32_t*& found);

    // The rows a part of the tree spans, the bottom excluded. Children side by side are told apart
    // by their own bounds: a form's children mostly lie in a column, and a box of rows alone is made
    // for half the work.
    struct Box {
        int64_t top;
        int64_t bottom;
    };

private:

    bool Ready(ChildList& children);
    bool Build(ChildList& children);
    bool MakeLevels();
    void Release();
    // Calls `take` with the list index of every child in a leaf whose box meets `span`.
    template <typename Take>
    void Search(int32_t level, int32_t node, const ClientSpan& span, Take& take) const;
    bool Keep(int32_t index);

    bool built_ = false;
    uint32_t changes_ = 0;
    // What the index was made from.
    const ChildList* list_ = nullptr;
    int32_t count_ = 0;
    // The children by their tops; null while the list holds them in that order already, as a column
    // of buttons does, which then costs no memory of its own.
    int32_t* order_ = nullptr;
    int32_t leaves_ = 0;
    // Every level's boxes, the leaves' level first: each box bounds 16 of the level below.
    Box* boxes_ = nullptr;
    int32_t levels_ = 0;
    static constexpr int32_t kMostLevels = 9;
    int32_t levelStart_[kMostLevels] = {};
    int32_t levelCount_[kMostLevels] = {};
    // What the last search found.
    int32_t* found_ = nullptr;
    int32_t foundCount_ = 0;
    int32_t foundCapacity_ = 0;
};

} // namespace kivo
