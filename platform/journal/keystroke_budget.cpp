// The places are counted as KeystrokeCount counts a journal's steps: a byte is one, and so is
// an extended key's 0 with the scan code after it, and an undo or a redo. The journal writes a
// keystroke's bytes as one word, so what it wrote never counts more than was taken here.
#include "platform/journal/keystroke_budget.h"

#include <algorithm>

bool KeystrokeBudget::Fits(bool inWindow) const {
    return used_ < (inWindow ? MaxReplayedKeystrokes : DrawingKeystrokes);
}

bool KeystrokeBudget::TakeByte(std::uint8_t byte, bool inWindow) {
    if (afterZero_) {
        afterZero_ = false;
        return true;
    }
    if (droppingScan_) {
        droppingScan_ = false;
        return false;
    }
    if (!Fits(inWindow)) {
        droppingScan_ = byte == 0;
        return false;
    }
    ++used_;
    afterZero_ = byte == 0;
    return true;
}

bool KeystrokeBudget::TakeEdit(bool inWindow) {
    // A 0 with no scan code after it is a keystroke of its own, counted already.
    afterZero_ = false;
    droppingScan_ = false;
    if (!Fits(inWindow)) return false;
    ++used_;
    return true;
}

bool KeystrokeBudget::Full(bool inWindow) const {
    return droppingScan_ || (!afterZero_ && !Fits(inWindow));
}

std::int64_t KeystrokeBudget::Left() const {
    return std::max<std::int64_t>(0, DrawingKeystrokes - used_);
}

std::string KeystrokeBudget::Words(std::string_view whatNext) const {
    const std::int64_t left = Left();
    if (left > NearlyFullKeystrokes) return {};
    if (left > 0)
        return std::to_string(left) + (left == 1 ? " key" : " keys") +
               " left before this picture is full";
    std::string words = "This picture is full: it takes no more keys";
    if (!whatNext.empty()) words += "; " + std::string(whatNext);
    return words;
}
