#pragma once
// A deck of the integers minimum..maximum from which a script draws one
// number at a time: ascending while never shuffled, in a fresh random order
// without repetition once shuffled. Used only by the script thread that owns
// it (no lock).

#include <cstdint>
#include <vector>

class NumberPool {
  public:
    // Largest deck one pool may hold; a wider range is refused by Create.
    static constexpr int64_t kMaxNumbers = 1000000;

    NumberPool() = default;
    virtual ~NumberPool() = default;
    NumberPool(const NumberPool&) = default;
    NumberPool& operator=(const NumberPool&) = default;
    NumberPool(NumberPool&&) = default;
    NumberPool& operator=(NumberPool&&) = default;

    // Number of entries minimum..maximum would hold (0 when maximum < minimum),
    // computed in 64 bits so the full 32-bit range does not overflow.
    static int64_t RangeSize(int32_t minimum, int32_t maximum);

    // Fills the deck minimum..maximum in ascending order; the count is
    // maximum - minimum + 1. A range with maximum below minimum leaves the
    // deck empty with that count (0 or less). A range of more than
    // kMaxNumbers entries is refused: the deck stays empty, the count 0, and
    // false returns.
    bool Create(int32_t minimum, int32_t maximum);
    // Next number of the deck; false (nothing read) when the deck is empty.
    bool Draw(int32_t& value);
    // New random order, drawing restarts at the first entry.
    void Shuffle();

    const std::vector<int32_t>& Numbers() const { return m_numbers; }
    bool Shuffled() const { return m_shuffled; }
    int32_t Count() const { return m_count; }
    int32_t Position() const { return m_position; }
    int32_t Minimum() const { return m_minimum; }
    int32_t Maximum() const { return m_maximum; }
    int32_t Last() const { return m_last; }

  private:
    std::vector<int32_t> m_numbers;  // the deck in its current order
    bool m_shuffled = false;
    int32_t m_count = 0;     // entries in the deck; 0 or less for an empty range, 0 if refused
    int32_t m_position = 0;  // next entry to draw, 0 <= position <= max(count, 0)
    int32_t m_minimum = 0;
    int32_t m_maximum = 0;
    int32_t m_last = -1;  // number drawn last, -1 before the first draw
};
