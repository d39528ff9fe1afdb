#include "setup/ZLV_Number.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

// Exact decimal-to-binary conversion over fixed buffers: the decimal
// significand and its power of ten as whole numbers, one divided by the
// other to 55 bits with a remainder that tells whether anything was left
// over, then rounded to the nearest double, ties to even, as strtod rounds.

// Significant digits kept. Whether a decimal lies above or below a point
// halfway between two doubles is settled within its first 768 digits, so
// the digits after these only count as whether any of them is not zero.
static const int ZLV_DigitsKept = 800;

// 32-bit limbs enough for ten to the power of every digit kept and the
// smallest exponent that does not round to zero, shifted by 55 bits.
static const int ZLV_Limbs = 128;

struct ZLV_BigNumber {
    uint32_t limb[ZLV_Limbs];
    int size;  // limbs in use; the top one is not zero
};

static void ZLV_SetSmall(ZLV_BigNumber& b, uint32_t value)
{
    b.limb[0] = value;
    b.size = value != 0 ? 1 : 0;
}

static void ZLV_MultiplyAdd(ZLV_BigNumber& b, uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (int i = 0; i < b.size; ++i) {
        const uint64_t t = static_cast<uint64_t>(b.limb[i]) * factor + carry;
        b.limb[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0)
        b.limb[b.size++] = static_cast<uint32_t>(carry);
}

// Ten's powers are multiplied out as five's, whose factors hold more of
// them to a limb and make numbers a third shorter; the two's go into the
// shift.
static void ZLV_MultiplyByPowerOfFive(ZLV_BigNumber& b, int power)
{
    for (; power >= 13; power -= 13)
        ZLV_MultiplyAdd(b, 1220703125u, 0);
    static const uint32_t kSmall[13] = {1,      5,       25,       125,       625,
                                        3125,   15625,   78125,    390625,    1953125,
                                        9765625, 48828125, 244140625};
    if (power > 0)
        ZLV_MultiplyAdd(b, kSmall[power], 0);
}

static int ZLV_BitLength(const ZLV_BigNumber& b)
{
    if (b.size == 0)
        return 0;
    int bits = (b.size - 1) * 32;
    for (uint32_t top = b.limb[b.size - 1]; top != 0; top >>= 1)
        ++bits;
    return bits;
}

static void ZLV_ShiftLeft(ZLV_BigNumber& b, int bits)
{
    if (b.size == 0 || bits == 0)
        return;
    const int limbs = bits / 32, rest = bits % 32;
    int size = b.size + limbs + 1;
    b.limb[size - 1] = 0;
    for (int i = b.size - 1; i >= 0; --i) {
        const uint64_t v = static_cast<uint64_t>(b.limb[i]) << rest;
        b.limb[i + limbs + 1] |= static_cast<uint32_t>(v >> 32);
        b.limb[i + limbs] = static_cast<uint32_t>(v);
    }
    for (int i = 0; i < limbs; ++i)
        b.limb[i] = 0;
    while (size > 0 && b.limb[size - 1] == 0)
        --size;
    b.size = size;
}

// The quotient x / d, for one below 2^64, by long division a limb at a
// time (Knuth's algorithm D); x is left holding the remainder. Each limb
// of the quotient is guessed from the top limbs and put right by at most
// two steps, where taking one bit at a time would walk the whole of both
// numbers once for every bit of it.
static uint64_t ZLV_Divide(ZLV_BigNumber& x, ZLV_BigNumber& d)
{
    // Both shifted until d's top limb has its top bit set, which keeps each
    // guess within two of the true limb; the quotient is unchanged, and
    // the remainder only shifted.
    int normalise = 0;
    for (uint32_t top = d.limb[d.size - 1]; (top & 0x80000000u) == 0; top <<= 1)
        ++normalise;
    ZLV_ShiftLeft(x, normalise);
    ZLV_ShiftLeft(d, normalise);
    const int n = d.size;
    if (x.size < n)
        return 0;
    // One limb above x's top, so that every step has its n + 1 limbs.
    x.limb[x.size] = 0;
    const uint64_t base = 1ull << 32;
    const uint64_t top = d.limb[n - 1];
    const uint64_t next = n >= 2 ? d.limb[n - 2] : 0;
    uint64_t quotient = 0;
    for (int j = x.size - n; j >= 0; --j) {
        const uint64_t high = static_cast<uint64_t>(x.limb[j + n]) << 32 | x.limb[j + n - 1];
        uint64_t guess = high / top;
        uint64_t rest = high % top;
        const uint64_t below = n >= 2 ? x.limb[j + n - 2] : 0;
        while (guess >= base || guess * next > (rest << 32 | below)) {
            --guess;
            rest += top;
            if (rest >= base)
                break;
        }
        // x[j .. j + n] -= guess * d, and back once if that went below 0.
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t product = guess * d.limb[i] + carry;
            carry = product >> 32;
            const int64_t t = static_cast<int64_t>(x.limb[i + j]) - borrow -
                              static_cast<int64_t>(product & 0xFFFFFFFFu);
            x.limb[i + j] = static_cast<uint32_t>(t);
            borrow = t < 0 ? 1 : 0;
        }
        const int64_t t = static_cast<int64_t>(x.limb[j + n]) - borrow - static_cast<int64_t>(carry);
        x.limb[j + n] = static_cast<uint32_t>(t);
        if (t < 0) {
            --guess;
            uint64_t sum = 0;
            for (int i = 0; i < n; ++i) {
                sum += static_cast<uint64_t>(x.limb[i + j]) + d.limb[i];
                x.limb[i + j] = static_cast<uint32_t>(sum);
                sum >>= 32;
            }
            x.limb[j + n] = static_cast<uint32_t>(x.limb[j + n] + sum);
        }
        quotient = quotient << 32 | guess;
    }
    int size = n;
    while (size > 0 && x.limb[size - 1] == 0)
        --size;
    x.size = size;
    return quotient;
}

static double ZLV_FromBits(uint64_t bits)
{
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

static bool ZLV_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the eight characters at `at` are all digits: each byte's high
// half is 3, and stays 3 when 6 is added to its low half, which carries
// out of the low half, and so out of 3, only from 10 on.
static bool ZLV_EightDigits(const char* at)
{
    const uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
    uint64_t word;
    memcpy(&word, at, sizeof word);
    return (word & kHighHalves) == kThrees && ((word + 0x0606060606060606ull) & kHighHalves) == kThrees;
}

static bool ZLV_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static const uint64_t ZLV_InfinityBits = 0x7FF0000000000000ull;

// The double nearest digits[0..count) times ten to the power `exponent`,
// for a value from 1e-324 up to 1e310: count digits without leading or
// trailing zeros.
static uint64_t ZLV_NearestDoubleBits(const char* digits, int count, int exponent)
{
    ZLV_BigNumber x, d;
    ZLV_SetSmall(x, 0);
    // Nine digits a step, as many as a limb holds.
    static const uint32_t kTens[10] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};
    for (int i = 0; i < count;) {
        const int take = count - i < 9 ? count - i : 9;
        uint32_t chunk = 0;
        for (int k = 0; k < take; ++k)
            chunk = chunk * 10 + static_cast<uint32_t>(digits[i + k] - '0');
        ZLV_MultiplyAdd(x, kTens[take], chunk);
        i += take;
    }
    ZLV_SetSmall(d, 1);
    if (exponent >= 0)
        ZLV_MultiplyByPowerOfFive(x, exponent);
    else
        ZLV_MultiplyByPowerOfFive(d, -exponent);

    // The value is x / d * 2^exponent. Its quotient scaled by 2^shift
    // falls in [2^53, 2^55), or, for a value below the smallest normal
    // double, has its last bit worth 2^-1075.
    int shift = 54 - (ZLV_BitLength(x) - ZLV_BitLength(d) + exponent);
    if (shift > 1075)
        shift = 1075;
    if (shift + exponent >= 0)
        ZLV_ShiftLeft(x, shift + exponent);
    else
        ZLV_ShiftLeft(d, -(shift + exponent));
    uint64_t q = ZLV_Divide(x, d);
    bool sticky = x.size != 0;
    if (q >= 1ull << 54) {
        sticky = sticky || (q & 1) != 0;
        q >>= 1;
        --shift;
    }

    // q's last bit is the rounding bit; the unit of the rest is 2^(1 - shift).
    uint64_t m = q >> 1;
    if ((q & 1) != 0 && (sticky || (m & 1) != 0))
        ++m;
    int unitExponent = 1 - shift;
    if (m == 1ull << 53) {
        m >>= 1;
        ++unitExponent;
    }
    if (m < 1ull << 52)
        return m;  // below the smallest normal double: its bits are m itself
    const int leading = unitExponent + 52;
    if (leading > 1023)
        return ZLV_InfinityBits;
    return static_cast<uint64_t>(leading + 1023) << 52 | (m - (1ull << 52));
}

// The usual case, quicker and as exact: a significand and a power of ten
// that are both doubles exactly, one correctly rounded operation apart. Not
// where arithmetic runs in a wider format and so rounds twice.
static bool ZLV_QuickDecimal(const char* digits, int count, int exponent, double* value)
{
#if FLT_EVAL_METHOD == 0
    if (count > 15 || exponent < -22 || exponent > 22)
        return false;
    static const double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t whole = 0;
    for (int i = 0; i < count; ++i)
        whole = whole * 10 + static_cast<uint64_t>(digits[i] - '0');
    const double significand = static_cast<double>(whole);
    *value = exponent >= 0 ? significand * kPowers[exponent] : significand / kPowers[-exponent];
    return true;
#else
    (void)digits, (void)count, (void)exponent, (void)value;
    return false;
#endif
}

// To float as the conversion of strtod's double rounds, nearest and ties
// to even, with the sign; past the largest float's rounding range, an
// infinity.
static float ZLV_ToFloat(double value, bool negative)
{
    if (negative)
        value = -value;
    const double kFloatOverflow = 0x1.ffffffp127;
    if (value >= kFloatOverflow || value <= -kFloatOverflow)
        return value > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(value);
}

// The float of more than 15 digits without the exact conversion, where
// that can be told from their first 15 alone: the value lies strictly
// between those digits as they stand and one more in their last place, both
// of which the quick case converts exactly; and rounding to the double,
// then to the float, never goes down as the value goes up, so where the
// two give the same float the value gives it too. That is all but those
// within about 10^-15 of a point where the float changes.
static bool ZLV_BoundedFloat(const char* digits, int count, int exponent, bool negative, float* result)
{
    if (count <= 15)
        return false;
    const int shifted = exponent + (count - 15);
    char above[16];
    memcpy(above, digits, 15);
    int last = 14;
    while (last >= 0 && above[last] == '9')
        above[last--] = '0';
    if (last < 0)
        return false;  // 999...9 and one more is 16 digits
    ++above[last];
    double low = 0.0, high = 0.0;
    if (!ZLV_QuickDecimal(digits, 15, shifted, &low) || !ZLV_QuickDecimal(above, 15, shifted, &high))
        return false;
    const float lowFloat = ZLV_ToFloat(low, negative), highFloat = ZLV_ToFloat(high, negative);
    if (lowFloat != highFloat)
        return false;
    *result = lowFloat;
    return true;
}

// The float of up to 15 digits times a power of ten past the doubles'
// exact ones, up to 10^44 either way, without the exact conversion where
// that can be told: two correctly rounded steps through 10^22, each off by
// at most 2^-53 of its result, leave the double fewer than three doubles
// from the value, so the doubles eight either way bound it; where both
// give the same float, the value's nearest double, which lies between
// them, gives it too. That is all but those within about 10^-14 of a point
// where the float changes. Not where arithmetic runs in a wider format.
static bool ZLV_TwoStepFloat(const char* digits, int count, int exponent, bool negative, float* result)
{
#if FLT_EVAL_METHOD == 0
    if (count > 15 || exponent < -44 || exponent > 44 || (exponent >= -22 && exponent <= 22))
        return false;
    static const double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t whole = 0;
    for (int i = 0; i < count; ++i)
        whole = whole * 10 + static_cast<uint64_t>(digits[i] - '0');
    const double significand = static_cast<double>(whole);
    const int rest = (exponent > 0 ? exponent : -exponent) - 22;
    const double value = exponent > 0 ? significand * 1e22 * kPowers[rest] : significand / 1e22 / kPowers[rest];
    // A positive normal double, far from both ends of the doubles: its
    // neighbours are its bits less and more one.
    uint64_t bits = 0;
    memcpy(&bits, &value, sizeof bits);
    const float low = ZLV_ToFloat(ZLV_FromBits(bits - 8), negative);
    const float high = ZLV_ToFloat(ZLV_FromBits(bits + 8), negative);
    if (low != high)
        return false;
    *result = low;
    return true;
#else
    (void)digits, (void)count, (void)exponent, (void)negative, (void)result;
    return false;
#endif
}

float ZLV_ReadNumber(const char* text, const char** end)
{
    if (end != nullptr)
        *end = text;
    const char* c = text;
    while (ZLV_IsSpace(*c))
        ++c;
    bool negative = false;
    if (*c == '+' || *c == '-')
        negative = *c++ == '-';

    // Significant digits, without leading zeros; the value is their whole
    // number times ten to the power `exponent`.
    char digits[ZLV_DigitsKept + 1];
    int count = 0;
    int exponent = 0;
    bool anyDigit = false, droppedNonZero = false;
    // Past the first significant digit, runs of digits are kept eight at a
    // time, never looked at past the end of the text.
    const char* const stop = c + strlen(c);
    for (; ZLV_IsDigit(*c); ++c) {
        anyDigit = true;
        if (count == 0 && *c == '0')
            continue;
        if (count > 0 && count + 8 <= ZLV_DigitsKept && stop - c >= 8 && ZLV_EightDigits(c)) {
            memcpy(digits + count, c, 8);
            count += 8;
            c += 7;
        } else if (count < ZLV_DigitsKept) {
            digits[count++] = *c;
        } else {
            ++exponent;
            droppedNonZero = droppedNonZero || *c != '0';
        }
    }
    if (*c == '.') {
        for (++c; ZLV_IsDigit(*c); ++c) {
            anyDigit = true;
            if (count == 0 && *c == '0') {
                --exponent;
            } else if (count < ZLV_DigitsKept) {
                // The digits that follow, as many as are kept, in one go.
                const int first = count;
                digits[count++] = *c;
                while (count + 8 <= ZLV_DigitsKept && stop - (c + 1) >= 8 && ZLV_EightDigits(c + 1)) {
                    memcpy(digits + count, c + 1, 8);
                    count += 8;
                    c += 8;
                }
                while (count < ZLV_DigitsKept && ZLV_IsDigit(c[1]))
                    digits[count++] = *++c;
                exponent -= count - first;
            } else {
                droppedNonZero = droppedNonZero || *c != '0';
            }
        }
    }
    if (!anyDigit)
        return 0.0f;
    if ((*c == 'e' || *c == 'E') &&
        (ZLV_IsDigit(c[1]) || ((c[1] == '+' || c[1] == '-') && ZLV_IsDigit(c[2])))) {
        ++c;
        bool down = false;
        if (*c == '+' || *c == '-')
            down = *c++ == '-';
        int power = 0;
        for (; ZLV_IsDigit(*c); ++c)
            if (power < 100000)
                power = power * 10 + (*c - '0');
        exponent += down ? -power : power;
    }
    if (end != nullptr)
        *end = c;
    // Digits past those kept only show that the value lies above them.
    if (droppedNonZero) {
        digits[count++] = '1';
        --exponent;
    }
    while (count > 0 && digits[count - 1] == '0') {
        --count;
        ++exponent;
    }

    double value = 0.0;
    if (count > 0 && !ZLV_QuickDecimal(digits, count, exponent, &value)) {
        // The value is below 10^magnitude and at least a tenth of that.
        // Only the float is wanted, and that is settled sooner than the
        // double: from 10^39 on (past the largest float's rounding range)
        // it is an infinity, and below 10^-46 (under half the smallest
        // float, 2^-150, once rounded to a double too) a zero, so neither
        // needs the exact conversion.
        const int magnitude = count + exponent;
        if (magnitude > 39)
            value = ZLV_FromBits(ZLV_InfinityBits);
        else if (magnitude > -46) {
            float bounded = 0.0f;
            if (ZLV_BoundedFloat(digits, count, exponent, negative, &bounded) ||
                ZLV_TwoStepFloat(digits, count, exponent, negative, &bounded))
                return bounded;
            value = ZLV_FromBits(ZLV_NearestDoubleBits(digits, count, exponent));
        }
    }
    return ZLV_ToFloat(value, negative);
}
