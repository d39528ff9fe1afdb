// dyld's rebase and bind opcode streams, walked opcode by opcode: each
// record comes with its position and its operands read, and what a record
// means (addresses, libraries, repeats) is left to the walker's user.
#pragma once

#include <cstddef>
#include <cstdint>

#include "macho/Reader.h"

namespace zlv::macho {

// One opcode and its operands.
struct Opcode {
    std::size_t at = 0;          // its byte's offset in the walked bytes
    std::uint8_t byte = 0;       // as written: opcode and immediate
    std::uint8_t op = 0;         // byte & *_OPCODE_MASK
    std::uint8_t imm = 0;        // byte & *_IMMEDIATE_MASK
    std::uint64_t a = 0, b = 0;  // the ULEB operands, in the order written
    std::int64_t addend = 0;     // a bind's SLEB addend
    // A bind's symbol name, without its NUL, inside the walked bytes.
    const unsigned char* name = nullptr;
    std::size_t nameLength = 0;
};

// What a visitor tells the walk after a record.
enum class Step { more, stop, fail };

// The record at `in`, its operands read; a fault leaves `op.at`, `op.byte`
// and `op.op` saying where. An opcode the encoding does not define (a
// bind's past BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB, the threaded
// ones among them) is Fault::unknownOpcode.
Fault nextRebase(const Span& bytes, Cursor& in, Bits bits, Opcode& op);
Fault nextBind(const Span& bytes, Cursor& in, Bits bits, Opcode& op);

// How a walk ended: at the stream's end or a visitor's stop (none), at a
// visitor's fail (none, `failed` set), or at a record it could not read.
struct WalkEnd {
    Fault fault = Fault::none;
    bool failed = false;
    Opcode last;  // the record it ended on
    bool ok() const { return fault == Fault::none && !failed; }
};

// Walks [offset, offset + size) of `bytes`, which must lie inside them,
// handing `visit` each record in order.
template <typename Next, typename Visit>
WalkEnd walkOpcodes(Next next, const Span& bytes, std::size_t offset, std::size_t size, Bits bits,
                    Visit&& visit)
{
    WalkEnd end;
    Cursor in{bytes.data + offset, bytes.data + offset + size};
    while (!in.atEnd()) {
        end.last = Opcode{};
        end.fault = next(bytes, in, bits, end.last);
        if (end.fault != Fault::none)
            return end;
        const Step step = visit(static_cast<const Opcode&>(end.last));
        if (step == Step::fail)
            end.failed = true;
        if (step != Step::more)
            return end;
    }
    return end;
}

template <typename Visit>
WalkEnd walkRebases(const Span& bytes, std::size_t offset, std::size_t size, Bits bits, Visit&& visit)
{
    return walkOpcodes(nextRebase, bytes, offset, size, bits, visit);
}

template <typename Visit>
WalkEnd walkBinds(const Span& bytes, std::size_t offset, std::size_t size, Bits bits, Visit&& visit)
{
    return walkOpcodes(nextBind, bytes, offset, size, bits, visit);
}

}  // namespace zlv::macho
