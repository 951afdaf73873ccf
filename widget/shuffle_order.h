// The order of pictures when shuffling: rounds in which every picture of the list shows
// once, each round in a new random order drawn from the run-time's generator (std::rand,
// seeded by the widget's start), and a round never beginning with the picture on show
// when there are two or more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ShuffleOrder {
public:
    // Drops the round in progress: the next picture begins a new one.
    void Clear();
    // The index of the next picture of `count` (above 0). A new round is drawn when none is
    // in progress, the last one has ended or the count has changed; its first picture is
    // not *onShow (null: nothing is on show yet).
    uint32_t Next(uint32_t count, const uint32_t* onShow);

private:
    bool NewRound(uint32_t count, const uint32_t* onShow);

    std::vector<uint32_t> m_round;
    size_t m_next = 0;
};
