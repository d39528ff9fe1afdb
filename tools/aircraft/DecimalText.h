// A decimal number read from text exactly as std::from_chars reads a double
// (the general format: an optional "-", digits with an optional point and
// exponent, or "inf", "infinity", "nan", "nan(...)" in any case), in every
// C++ library the tools are built with. Some (LLVM's before 17, which Zig and
// Emscripten bring) have std::from_chars for integers alone; there the
// text's form is checked here and the value converted in the classic locale,
// never the one the plug-in was started in.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace zsim {

// The value when the whole of `text` is one number in range, else none.
// Always this file's own reading, so that it can be held to the library's.
std::optional<double> decimalFromTextOwn(std::string_view text);

inline std::optional<double> decimalFromText(std::string_view text)
{
#if defined(__cpp_lib_to_chars)
    double v = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, v);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return v;
#else
    return decimalFromTextOwn(text);
#endif
}

}  // namespace zsim
