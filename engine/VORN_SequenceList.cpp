#include "engine/VORN_SequenceList.h"

#include <algorithm>

void VORN_SequenceList::Add(const platform::Sequence& sequence) {
    if (!sequence) return;
    // Finished sequences are dropped here, so a long table visit does not grow the list.
    std::erase_if(m_list, [](const platform::Sequence& s) { return !s.IsActive(); });
    m_list.push_back(sequence);
}

void VORN_SequenceList::Kill(const platform::Sequence& sequence) {
    auto it = std::find(m_list.begin(), m_list.end(), sequence);
    if (it == m_list.end()) return;
    platform::Sequence s = *it;
    m_list.erase(it);
    s.Kill(false);
}

void VORN_SequenceList::ClearSequences(bool killSeq) {
    std::vector<platform::Sequence> list;
    list.swap(m_list);
    if (killSeq)
        for (platform::Sequence& s : list)
            if (s.IsActive()) s.Kill(false);
}
