// A header's function that the compiler keeps out of line: inline, it is a
// weak symbol of the object, which the i386 Mac build refuses; static
// inline (with ZLV_STATIC), a local one, which it takes.
#if defined(ZLV_STATIC)
#define ZLV_HEADER_FUNCTION static inline
#else
#define ZLV_HEADER_FUNCTION inline
#endif

__attribute__((noinline)) ZLV_HEADER_FUNCTION int ZLV_Sum(int a, int b)
{
    return a + b;
}

extern "C" __attribute__((visibility("default"))) int ZLV_Entry(int a)
{
    return ZLV_Sum(a, 2);
}
