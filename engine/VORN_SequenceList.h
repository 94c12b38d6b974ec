#pragma once
// Every tween sequence a table created, so that a new round or leaving the room kills them all.

#include <vector>

#include "platform/tween/Tween.h"

class VORN_SequenceList {
public:
    void Add(const platform::Sequence& sequence);
    // Removes the sequence and kills it without completing it; a sequence not listed is ignored.
    void Kill(const platform::Sequence& sequence);
    // Kills every listed sequence when killSeq, then empties the list.
    void ClearSequences(bool killSeq);
    size_t Count() const { return m_list.size(); }

private:
    std::vector<platform::Sequence> m_list;
};
