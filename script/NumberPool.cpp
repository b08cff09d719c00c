#include "script/NumberPool.h"

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

int64_t NumberPool::RangeSize(int32_t minimum, int32_t maximum) {
    int64_t size = int64_t{maximum} - int64_t{minimum} + 1;
    return size > 0 ? size : 0;
}

bool NumberPool::Create(int32_t minimum, int32_t maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_shuffled = false;
    m_position = 0;
    m_last = -1;
    m_numbers.clear();
    m_count = 0;
    const int64_t span = int64_t{maximum} - int64_t{minimum} + 1;
    if (span <= 0) {
        // An empty range keeps maximum - minimum + 1 as its count (at least
        // the lowest 32-bit value); the deck stays empty and Draw refuses.
        m_count =
            static_cast<int32_t>(std::max<int64_t>(span, std::numeric_limits<int32_t>::min()));
        return true;
    }
    if (span > kMaxNumbers)
        return false;
    m_numbers.reserve(static_cast<size_t>(span));
    for (int64_t n = minimum; n <= maximum; ++n) m_numbers.push_back(static_cast<int32_t>(n));
    m_count = static_cast<int32_t>(span);
    return true;
}

bool NumberPool::Draw(int32_t& value) {
    if (m_count <= 0)
        return false;
    if (m_position >= m_count) {
        if (m_shuffled)
            Shuffle();
        m_position = 0;
    }
    value = m_numbers[static_cast<size_t>(m_position)];
    m_last = value;
    ++m_position;
    return true;
}

void NumberPool::Shuffle() {
    // A fresh generator from the system's entropy source at every shuffle.
    std::random_device source;
    std::mt19937 generator(source());
    for (int32_t i = 1; i < m_count; ++i) {
        std::uniform_int_distribution<int32_t> pick(0, i);
        std::swap(m_numbers[static_cast<size_t>(i)],
                  m_numbers[static_cast<size_t>(pick(generator))]);
    }
    m_position = 0;
    m_shuffled = true;
    // The number drawn just before never comes first again. Negative numbers
    // are not guarded: -1 also stands for "nothing drawn yet".
    if (m_last >= 0 && m_count >= 2 && m_numbers[0] == m_last) {
        std::uniform_int_distribution<int32_t> pick(1, m_count - 1);
        std::swap(m_numbers[0], m_numbers[static_cast<size_t>(pick(generator))]);
    }
}
