/*
 * Compares text through one collator, built on first use as a function-local static and shared by
 * every comparison. CompareText and CompareTextUtf8 first check whether both texts are printable
 * ASCII; if so they compare by a rank table filled in the constructor, otherwise through ICU.
 * CompareTextFully always goes through ICU. When the collation finds two texts equal, all three
 * break the tie by character code, so unequal texts never compare as 0. PrepareTextOrder only
 * forces the static to be built.
 */
#include "data/TextOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <unicode/ucol.h>
#include <unicode/uscript.h>

const char* const kTextCollation = "text_order";

namespace {

// The Chinese collation of ICU orders Han characters by pinyin; at secondary strength it ignores letter case.
// Latin is put before Han, as Chinese spreadsheets and file lists put it. Sorting 100,000 goods codes calls
// the comparison millions of times, so texts of printable ASCII alone are compared by a table of their
// characters' ranks in that same collation: for them the collation is plain character-by-character order of
// those ranks.
class TTextCollator {
public:
    TTextCollator() {
        UErrorCode status = U_ZERO_ERROR;
        // If the "zh" collation cannot be opened, the root collation is used instead; if that
        // fails too, m_collator stays null and Full falls back to Qt's case-insensitive
        // comparison.
        m_collator = ucol_open("zh", &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            m_collator = ucol_open("", &status);
        }
        if (U_FAILURE(status)) {
            m_collator = nullptr;
            return;
        }
        ucol_setStrength(m_collator, UCOL_SECONDARY);
        const int32_t latinFirst[] = {USCRIPT_LATIN, USCRIPT_HAN};
        UErrorCode reorder = U_ZERO_ERROR;
        ucol_setReorderCodes(m_collator, latinFirst, 2, &reorder);
        std::array<char16_t, kLast - kFirst + 1> chars{};
        std::iota(chars.begin(), chars.end(), char16_t(kFirst));
        // The 95 characters from 0x20 to 0x7E are sorted by the collation itself, so the table
        // agrees with whatever that collation decides.
        std::stable_sort(chars.begin(), chars.end(), [this](char16_t a, char16_t b) {
            return ucol_strcoll(m_collator, &a, 1, &b, 1) == UCOL_LESS;
        });
        uint8_t rank = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            // Neighbours the collation finds equal share one rank. At secondary strength 'a' and
            // 'A' are equal, for example. The rank rises only when a character differs from the
            // one before, so the first character gets 1, and 95 ranks fit in uint8_t.
            if (i == 0 || ucol_strcoll(m_collator, &chars[i - 1], 1, &chars[i], 1) != UCOL_EQUAL) ++rank;
            m_rank[chars[i]] = rank;
        }
    }
    ~TTextCollator() {
        if (m_collator) ucol_close(m_collator);
    }
    TTextCollator(const TTextCollator&) = delete;
    TTextCollator& operator=(const TTextCollator&) = delete;

    static const TTextCollator& Instance() {
        static const TTextCollator collator;
        return collator;
    }

    template <class Char> static bool Plain(const Char* s, int n) {
        for (int i = 0; i < n; ++i)
            if (uint32_t(s[i]) < kFirst || uint32_t(s[i]) > kLast) return false;
        return true;
    }
    template <class Char> int Quick(const Char* a, int na, const Char* b, int nb) const {
        const int n = std::min(na, nb);
        for (int i = 0; i < n; ++i) {
            if (a[i] == b[i]) continue;
            // Different codes with equal ranks, as in a case difference, do not decide the order:
            // "abc" and "ABD" are decided by their third character.
            const int d = int(m_rank[uint32_t(a[i])]) - int(m_rank[uint32_t(b[i])]);
            if (d != 0) return d;
        }
        // When one text is a prefix of the other, the shorter one sorts first.
        return na - nb;
    }
    int Full(QStringView a, QStringView b) const {
        if (!m_collator) return a.compare(b, Qt::CaseInsensitive);
        return int(ucol_strcoll(m_collator, a.utf16(), int32_t(a.size()), b.utf16(), int32_t(b.size())));
    }
    int FullUtf8(const char* a, int na, const char* b, int nb) const {
        if (!m_collator)
            return QString::fromUtf8(a, na).compare(QString::fromUtf8(b, nb), Qt::CaseInsensitive);
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(m_collator, a, na, b, nb, &status);
        if (U_FAILURE(status)) return Full(QString::fromUtf8(a, na), QString::fromUtf8(b, nb));
        return int(r);
    }

private:
    static constexpr uint32_t kFirst = 0x20, kLast = 0x7E;
    UCollator* m_collator = nullptr;
    // Indexed by character code. Plain lets only codes 0x20 to 0x7E reach Quick, so only those
    // entries are ever read.
    std::array<uint8_t, 128> m_rank{};
};

int Sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

int CompareText(QStringView a, QStringView b) {
    const TTextCollator& c = TTextCollator::Instance();
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    const int nx = int(a.size()), ny = int(b.size());
    const int r =
        TTextCollator::Plain(x, nx) && TTextCollator::Plain(y, ny) ? c.Quick(x, nx, y, ny) : c.Full(a, b);
    // The tie-break by code: for "abc" against "ABC" Quick gives 0, then 'a' (0x61) is greater
    // than 'A' (0x41), so "ABC" sorts first.
    return r != 0 ? Sign(r) : Sign(a.compare(b));
}

int CompareTextUtf8(const char* a, int aLength, const char* b, int bLength) {
    const TTextCollator& c = TTextCollator::Instance();
    // The bytes are read as unsigned so that any byte of 0x80 or above fails the range check in
    // Plain and goes to ICU.
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    const int r = TTextCollator::Plain(x, aLength) && TTextCollator::Plain(y, bLength)
                      ? c.Quick(x, aLength, y, bLength)
                      : c.FullUtf8(a, aLength, b, bLength);
    if (r != 0) return Sign(r);
    // UTF-8 bytes order as their characters' codes do.
    const int d = std::memcmp(a, b, size_t(std::min(aLength, bLength)));
    return d != 0 ? Sign(d) : Sign(aLength - bLength);
}

int CompareTextFully(QStringView a, QStringView b) {
    const int r = TTextCollator::Instance().Full(a, b);
    return r != 0 ? Sign(r) : Sign(a.compare(b));
}

void PrepareTextOrder() {
    // Only builds the static collator; the reference it returns is not needed.
    TTextCollator::Instance();
}
