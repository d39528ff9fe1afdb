#include "setup/ZLV_Number.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

// Exact decimal-to-binary conversion over fixed buffers. A value's
// nearest double is found from its first 19 digits and a 64-bit power of
// ten, which bound it closer than two doubles lie apart; where the two
// bounds round to different floats, from the value's digits against those
// of the point halfway between the two doubles, which has a finite
// decimal expansion, made in a few limbs. No long division, and no whole
// number of all the value's digits: the cost is that of the point's
// digits, at most 161 for the values a float holds.

// Significant digits kept. Whether a decimal lies above or below a point
// halfway between two doubles is settled within its first 768 digits, so
// the digits after these only count as whether any of them is not zero.
static const int ZLV_DigitsKept = 800;

// 32-bit limbs enough for every halfway point of the doubles the values
// read here round to, from 10^-46 to 10^39: whole numbers of at most 130
// bits, and fractions of at most 206.
static const int ZLV_Limbs = 8;
static const int ZLV_FractionWords = 4;  // 64-bit, for the fraction

struct ZLV_BigNumber {
    uint32_t limb[ZLV_Limbs];
    int size;  // limbs in use; the top one is not zero
};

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

// b divided by 10^9, in place; the remainder returned.
static uint32_t ZLV_DivideByBillion(ZLV_BigNumber& b)
{
    uint64_t rest = 0;
    for (int i = b.size - 1; i >= 0; --i) {
        const uint64_t t = rest << 32 | b.limb[i];
        b.limb[i] = static_cast<uint32_t>(t / 1000000000u);
        rest = t % 1000000000u;
    }
    while (b.size > 0 && b.limb[b.size - 1] == 0)
        --b.size;
    return static_cast<uint32_t>(rest);
}

// Ten to the powers -64 to 38, each as a 64-bit whole number with its top
// bit set and a power of two: 10^q lies in [t, t + 1) * 2^scale, exactly t
// * 2^scale for q from 0 to 27. Made with exact rational arithmetic.
struct ZLV_PowerOfTen {
    uint64_t t;
    int scale;
};
static const int ZLV_LeastPower = -64;
static const ZLV_PowerOfTen ZLV_PowersOfTen[] = {
    {0xA87FEA27A539E9A5ull, -276},  // 10^-64
    {0xD29FE4B18E88640Eull, -273},  // 10^-63
    {0x83A3EEEEF9153E89ull, -269},  // 10^-62
    {0xA48CEAAAB75A8E2Bull, -266},  // 10^-61
    {0xCDB02555653131B6ull, -263},  // 10^-60
    {0x808E17555F3EBF11ull, -259},  // 10^-59
    {0xA0B19D2AB70E6ED6ull, -256},  // 10^-58
    {0xC8DE047564D20A8Bull, -253},  // 10^-57
    {0xFB158592BE068D2Eull, -250},  // 10^-56
    {0x9CED737BB6C4183Dull, -246},  // 10^-55
    {0xC428D05AA4751E4Cull, -243},  // 10^-54
    {0xF53304714D9265DFull, -240},  // 10^-53
    {0x993FE2C6D07B7FABull, -236},  // 10^-52
    {0xBF8FDB78849A5F96ull, -233},  // 10^-51
    {0xEF73D256A5C0F77Cull, -230},  // 10^-50
    {0x95A8637627989AADull, -226},  // 10^-49
    {0xBB127C53B17EC159ull, -223},  // 10^-48
    {0xE9D71B689DDE71AFull, -220},  // 10^-47
    {0x9226712162AB070Dull, -216},  // 10^-46
    {0xB6B00D69BB55C8D1ull, -213},  // 10^-45
    {0xE45C10C42A2B3B05ull, -210},  // 10^-44
    {0x8EB98A7A9A5B04E3ull, -206},  // 10^-43
    {0xB267ED1940F1C61Cull, -203},  // 10^-42
    {0xDF01E85F912E37A3ull, -200},  // 10^-41
    {0x8B61313BBABCE2C6ull, -196},  // 10^-40
    {0xAE397D8AA96C1B77ull, -193},  // 10^-39
    {0xD9C7DCED53C72255ull, -190},  // 10^-38
    {0x881CEA14545C7575ull, -186},  // 10^-37
    {0xAA242499697392D2ull, -183},  // 10^-36
    {0xD4AD2DBFC3D07787ull, -180},  // 10^-35
    {0x84EC3C97DA624AB4ull, -176},  // 10^-34
    {0xA6274BBDD0FADD61ull, -173},  // 10^-33
    {0xCFB11EAD453994BAull, -170},  // 10^-32
    {0x81CEB32C4B43FCF4ull, -166},  // 10^-31
    {0xA2425FF75E14FC31ull, -163},  // 10^-30
    {0xCAD2F7F5359A3B3Eull, -160},  // 10^-29
    {0xFD87B5F28300CA0Dull, -157},  // 10^-28
    {0x9E74D1B791E07E48ull, -153},  // 10^-27
    {0xC612062576589DDAull, -150},  // 10^-26
    {0xF79687AED3EEC551ull, -147},  // 10^-25
    {0x9ABE14CD44753B52ull, -143},  // 10^-24
    {0xC16D9A0095928A27ull, -140},  // 10^-23
    {0xF1C90080BAF72CB1ull, -137},  // 10^-22
    {0x971DA05074DA7BEEull, -133},  // 10^-21
    {0xBCE5086492111AEAull, -130},  // 10^-20
    {0xEC1E4A7DB69561A5ull, -127},  // 10^-19
    {0x9392EE8E921D5D07ull, -123},  // 10^-18
    {0xB877AA3236A4B449ull, -120},  // 10^-17
    {0xE69594BEC44DE15Bull, -117},  // 10^-16
    {0x901D7CF73AB0ACD9ull, -113},  // 10^-15
    {0xB424DC35095CD80Full, -110},  // 10^-14
    {0xE12E13424BB40E13ull, -107},  // 10^-13
    {0x8CBCCC096F5088CBull, -103},  // 10^-12
    {0xAFEBFF0BCB24AAFEull, -100},  // 10^-11
    {0xDBE6FECEBDEDD5BEull, -97},  // 10^-10
    {0x89705F4136B4A597ull, -93},  // 10^-9
    {0xABCC77118461CEFCull, -90},  // 10^-8
    {0xD6BF94D5E57A42BCull, -87},  // 10^-7
    {0x8637BD05AF6C69B5ull, -83},  // 10^-6
    {0xA7C5AC471B478423ull, -80},  // 10^-5
    {0xD1B71758E219652Bull, -77},  // 10^-4
    {0x83126E978D4FDF3Bull, -73},  // 10^-3
    {0xA3D70A3D70A3D70Aull, -70},  // 10^-2
    {0xCCCCCCCCCCCCCCCCull, -67},  // 10^-1
    {0x8000000000000000ull, -63},  // 10^0
    {0xA000000000000000ull, -60},  // 10^1
    {0xC800000000000000ull, -57},  // 10^2
    {0xFA00000000000000ull, -54},  // 10^3
    {0x9C40000000000000ull, -50},  // 10^4
    {0xC350000000000000ull, -47},  // 10^5
    {0xF424000000000000ull, -44},  // 10^6
    {0x9896800000000000ull, -40},  // 10^7
    {0xBEBC200000000000ull, -37},  // 10^8
    {0xEE6B280000000000ull, -34},  // 10^9
    {0x9502F90000000000ull, -30},  // 10^10
    {0xBA43B74000000000ull, -27},  // 10^11
    {0xE8D4A51000000000ull, -24},  // 10^12
    {0x9184E72A00000000ull, -20},  // 10^13
    {0xB5E620F480000000ull, -17},  // 10^14
    {0xE35FA931A0000000ull, -14},  // 10^15
    {0x8E1BC9BF04000000ull, -10},  // 10^16
    {0xB1A2BC2EC5000000ull, -7},  // 10^17
    {0xDE0B6B3A76400000ull, -4},  // 10^18
    {0x8AC7230489E80000ull, 0},  // 10^19
    {0xAD78EBC5AC620000ull, 3},  // 10^20
    {0xD8D726B7177A8000ull, 6},  // 10^21
    {0x878678326EAC9000ull, 10},  // 10^22
    {0xA968163F0A57B400ull, 13},  // 10^23
    {0xD3C21BCECCEDA100ull, 16},  // 10^24
    {0x84595161401484A0ull, 20},  // 10^25
    {0xA56FA5B99019A5C8ull, 23},  // 10^26
    {0xCECB8F27F4200F3Aull, 26},  // 10^27
    {0x813F3978F8940984ull, 30},  // 10^28
    {0xA18F07D736B90BE5ull, 33},  // 10^29
    {0xC9F2C9CD04674EDEull, 36},  // 10^30
    {0xFC6F7C4045812296ull, 39},  // 10^31
    {0x9DC5ADA82B70B59Dull, 43},  // 10^32
    {0xC5371912364CE305ull, 46},  // 10^33
    {0xF684DF56C3E01BC6ull, 49},  // 10^34
    {0x9A130B963A6C115Cull, 53},  // 10^35
    {0xC097CE7BC90715B3ull, 56},  // 10^36
    {0xF0BDC21ABB48DB20ull, 59},  // 10^37
    {0x96769950B50D88F4ull, 63},  // 10^38
};

// a * b as two halves.
static void ZLV_Multiply64(uint64_t a, uint64_t b, uint64_t* high, uint64_t* low)
{
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    *high = static_cast<uint64_t>(p >> 64);
    *low = static_cast<uint64_t>(p);
#else
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    *low = (middle << 32) | (p00 & 0xFFFFFFFFu);
    *high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
#endif
}

static int ZLV_LeadingZeros(uint64_t v)
{
#if defined(__GNUC__)
    return __builtin_clzll(v);
#else
    int n = 0;
    for (int step = 32; step > 0; step /= 2) {
        if ((v >> (64 - step)) == 0) {
            v <<= step;
            n += step;
        }
    }
    return n;
#endif
}

// The bits of the double nearest (high * 2^64 + low) * 2^scale, ties to
// even, for a whole number that is not 0 and a value within the normal
// doubles.
static uint64_t ZLV_NearestOf128(uint64_t high, uint64_t low, int scale)
{
    if (high == 0) {
        high = low;
        low = 0;
        scale -= 64;
    }
    const int zeros = ZLV_LeadingZeros(high);
    if (zeros != 0) {
        high = high << zeros | low >> (64 - zeros);
        low <<= zeros;
        scale -= zeros;
    }
    // The top 53 of the 128 bits, the one below them, and whether any
    // below that is set.
    uint64_t m = high >> 11;
    const bool half = (high & 0x400u) != 0, beyond = (high & 0x3FFu) != 0 || low != 0;
    if (half && (beyond || (m & 1) != 0))
        ++m;
    int unitExponent = scale + 75;
    if (m == 1ull << 53) {
        m >>= 1;
        ++unitExponent;
    }
    return static_cast<uint64_t>(unitExponent + 52 + 1023) << 52 | (m - (1ull << 52));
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

// Not 0 where one of the eight characters at `at` is not a digit: each
// digit's high half is 3, and stays 3 when 6 is added to its low half,
// which carries out of the low half, and so out of 3, only from 10 on.
static uint64_t ZLV_NotDigits(const char* at)
{
    const uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
    uint64_t word;
    memcpy(&word, at, sizeof word);
    return ((word & kHighHalves) ^ kThrees) | (((word + 0x0606060606060606ull) & kHighHalves) ^ kThrees);
}

static bool ZLV_EightDigits(const char* at)
{
    return ZLV_NotDigits(at) == 0;
}

// The same of sixteen, both words looked at before either is judged.
static bool ZLV_SixteenDigits(const char* at)
{
    return (ZLV_NotDigits(at) | ZLV_NotDigits(at + 8)) == 0;
}

static bool ZLV_EightZeros(const char* at)
{
    uint64_t word;
    memcpy(&word, at, sizeof word);
    return word == 0x3030303030303030ull;
}

// The whole number of the eight digits at `at`, by pairs, then fours: its
// steps do not wait on each other as a digit at a time do.
static uint64_t ZLV_EightDigitsValue(const char* at)
{
    uint32_t d[8];
    for (int k = 0; k < 8; ++k)
        d[k] = static_cast<uint32_t>(at[k] - '0');
    const uint32_t high = (d[0] * 10 + d[1]) * 100 + d[2] * 10 + d[3];
    const uint32_t low = (d[4] * 10 + d[5]) * 100 + d[6] * 10 + d[7];
    return static_cast<uint64_t>(high) * 10000 + low;
}

static bool ZLV_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static const uint64_t ZLV_InfinityBits = 0x7FF0000000000000ull;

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

// Nine of the value's digits from `first` on as a whole number, those
// before the first and past the last kept counting as 0.
static uint32_t ZLV_NineDigitsAt(const char* digits, int count, int first)
{
    if (first >= 0 && first + 9 <= count)
        return static_cast<uint32_t>(ZLV_EightDigitsValue(digits + first) * 10 + (digits[first + 8] - '0'));
    if (first + 9 <= 0 || first >= count)
        return 0;
    uint32_t value = 0;
    for (int i = first; i < first + 9; ++i)
        value = value * 10 + (i >= 0 && i < count ? static_cast<uint32_t>(digits[i] - '0') : 0);
    return value;
}

// Below 0, 0 or above 0 as digits[0..count) times 10^exponent (without
// leading or trailing zeros) lies below, on or above the point halfway
// between the positive normal double `bits` and the next one up. That
// point is (2m + 1) * 2^b for the double's 53-bit significand m, and its
// decimal expansion is finite.
static int ZLV_CompareWithHalfway(const char* digits, int count, int exponent, uint64_t bits)
{
    const uint64_t odd = ((bits & ((1ull << 52) - 1)) | 1ull << 52) * 2 + 1;
    const int b = static_cast<int>(bits >> 52) - 1075 - 1;
    const int magnitude = count + exponent;  // the value's digits before the point
    if (b >= 0) {
        // A whole number of at most 130 bits: its digits, written a limb of
        // nine at a time from the last, then compared with the value's as
        // 0.ddd... times ten to the power of their number (first those
        // powers, then the digits; where one is the other's start, the
        // longer is more).
        ZLV_BigNumber n;
        n.limb[0] = static_cast<uint32_t>(odd);
        n.limb[1] = static_cast<uint32_t>(odd >> 32);
        n.size = 2;
        ZLV_ShiftLeft(n, b);
        char buffer[ZLV_Limbs * 10];
        int first = static_cast<int>(sizeof buffer), last = first;
        while (n.size > 0) {
            uint32_t chunk = ZLV_DivideByBillion(n);
            for (int k = 0; k < 9; ++k) {
                buffer[--first] = static_cast<char>('0' + chunk % 10);
                chunk /= 10;
            }
        }
        while (buffer[first] == '0')
            ++first;
        while (buffer[last - 1] == '0')
            --last;
        const int pointCount = last - first;
        if (magnitude != static_cast<int>(sizeof buffer) - first)
            return magnitude - (static_cast<int>(sizeof buffer) - first);
        const int common = count < pointCount ? count : pointCount;
        for (int i = 0; i < common; ++i) {
            if (digits[i] != buffer[first + i])
                return digits[i] < buffer[first + i] ? -1 : 1;
        }
        return count - pointCount;
    }

    // A whole part below 2^54 and a fraction of -b bits, which has -b
    // digits. Whole parts first.
    const int fractionBits = -b;
    const uint64_t whole = fractionBits < 64 ? odd >> fractionBits : 0;
    if (magnitude > 19)
        return 1;  // 10^19 or more, past the whole part
    uint64_t valueWhole = 0;
    for (int i = 0; i < magnitude; ++i)
        valueWhole = valueWhole * 10 + (i < count ? static_cast<uint64_t>(digits[i] - '0') : 0);
    if (valueWhole != whole)
        return valueWhole < whole ? -1 : 1;
    // Then the fraction's digits 18 at a time from the first, made by
    // multiplying it by 10^18 and taking what passes its point, against
    // the value's 18 at the same places. The fraction is held in 64-bit
    // words with its point at the top word's top; it has fewer than 54
    // bits that are not zero, so two words hold them. Multiplying by 10^18
    // = 2^18 * 5^18 leaves 18 more low bits zero each time: words below
    // `lowest` are zero and skipped.
    const int words = (fractionBits + 63) / 64;
    const int up = words * 64 - fractionBits;
    const uint64_t below = fractionBits < 64 ? odd & ((1ull << fractionBits) - 1) : odd;
    uint64_t f[ZLV_FractionWords] = {below << up, up != 0 ? below >> (64 - up) : 0};
    const uint64_t kStep = 1000000000000000000ull;
    int lowest = 0, at = magnitude;  // the value's digit at the fraction's next
    for (int made = 0; made < fractionBits && words <= ZLV_FractionWords; made += 18, at += 18) {
        uint64_t carry = 0;
        for (int i = lowest; i < words; ++i) {
            uint64_t high = 0, low = 0;
            ZLV_Multiply64(f[i], kStep, &high, &low);
            low += carry;
            carry = high + (low < carry ? 1 : 0);
            f[i] = low;
        }
        while (lowest < words && f[lowest] == 0)
            ++lowest;
        const uint64_t value =
            static_cast<uint64_t>(ZLV_NineDigitsAt(digits, count, at)) * 1000000000u +
            ZLV_NineDigitsAt(digits, count, at + 9);
        if (value != carry)
            return value < carry ? -1 : 1;
    }
    // The point's digits have ended; the value's last, if any are left, is
    // not 0.
    return count > at ? 1 : 0;
}

// The float of digits[0..count) times 10^exponent, a value from 10^-46 up
// to 10^39, as that of its nearest double. The value lies from the first
// 19 digits as they stand to one more in their last place, and 10^q from t
// to t + 1 times 2^scale; so it lies from w * t to (w + 1) * (t + 1) times
// 2^scale, a span of less than 2^-59 of it, narrower than a double's
// spacing. Where both ends round to the same float, rounding to the
// double, then to the float, never goes down as the value goes up, so the
// value gives that float too: all but those within about 10^-18 of a point
// where the float changes. Else the value's nearest double is the lower
// end's or the next one up, as the value lies below or above the point
// halfway between them, or on it (ties to even).
static float ZLV_NearestFloat(const char* digits, int count, int exponent, bool negative)
{
    const int kept = count < 19 ? count : 19;
    uint64_t w = 0;
    int i = 0;
    for (; i + 8 <= kept; i += 8)
        w = w * 100000000u + ZLV_EightDigitsValue(digits + i);
    for (; i < kept; ++i)
        w = w * 10 + static_cast<uint64_t>(digits[i] - '0');
    const ZLV_PowerOfTen& p = ZLV_PowersOfTen[exponent + (count - kept) - ZLV_LeastPower];
    uint64_t high = 0, low = 0;
    ZLV_Multiply64(w, p.t, &high, &low);
    const uint64_t lowBits = ZLV_NearestOf128(high, low, p.scale);
    // (w + 1) * (t + 1) is w * t + w + t + 1; w * (t + 1) where the digits
    // are all kept.
    uint64_t add = w, upperLow = low + add;
    uint64_t upperHigh = high + (upperLow < add ? 1 : 0);
    if (count > kept) {
        add = p.t + 1;
        const uint64_t sum = upperLow + add;
        upperHigh += (sum < add ? 1 : 0) + (add == 0 ? 1 : 0);
        upperLow = sum;
    }
    const uint64_t highBits = ZLV_NearestOf128(upperHigh, upperLow, p.scale);
    const float lowFloat = ZLV_ToFloat(ZLV_FromBits(lowBits), negative);
    const float highFloat = ZLV_ToFloat(ZLV_FromBits(highBits), negative);
    if (lowFloat == highFloat)
        return lowFloat;

    int order = ZLV_CompareWithHalfway(digits, count, exponent, lowBits);
    if (order == 0)
        order = (lowBits & 1) != 0 ? 1 : -1;
    return order < 0 ? lowFloat : highFloat;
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
                // Zeros before the first significant digit, eight at a time
                // where they can be.
                while (stop - (c + 1) >= 8 && ZLV_EightZeros(c + 1)) {
                    exponent -= 8;
                    c += 8;
                }
                --exponent;
            } else if (count < ZLV_DigitsKept) {
                // The digits that follow, as many as are kept, in one go.
                const int first = count;
                digits[count++] = *c;
                while (count + 16 <= ZLV_DigitsKept && stop - (c + 1) >= 16 && ZLV_SixteenDigits(c + 1)) {
                    memcpy(digits + count, c + 1, 16);
                    count += 16;
                    c += 16;
                }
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
        else if (magnitude > -46)
            return ZLV_NearestFloat(digits, count, exponent, negative);
    }
    return ZLV_ToFloat(value, negative);
}
