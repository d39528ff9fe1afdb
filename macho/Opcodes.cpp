#include "macho/Opcodes.h"

// LLVM's, used header-only.
#include <llvm/BinaryFormat/MachO.h>

namespace zlv::macho {

namespace M = llvm::MachO;

namespace {

// The opcode byte under `in`, taken.
void take(const Span& bytes, Cursor& in, std::uint8_t opMask, std::uint8_t immMask, Opcode& op)
{
    op.at = static_cast<std::size_t>(in.p - bytes.data);
    op.byte = *in.p++;
    op.op = op.byte & opMask;
    op.imm = op.byte & immMask;
}

Fault twoUlebs(Cursor& in, Bits bits, Opcode& op)
{
    const Fault first = in.uleb(op.a, bits);
    return first != Fault::none ? first : in.uleb(op.b, bits);
}

}  // namespace

Fault nextRebase(const Span& bytes, Cursor& in, Bits bits, Opcode& op)
{
    take(bytes, in, M::REBASE_OPCODE_MASK, M::REBASE_IMMEDIATE_MASK, op);
    switch (op.op) {
    case M::REBASE_OPCODE_DONE:
    case M::REBASE_OPCODE_SET_TYPE_IMM:
    case M::REBASE_OPCODE_ADD_ADDR_IMM_SCALED:
    case M::REBASE_OPCODE_DO_REBASE_IMM_TIMES: return Fault::none;
    case M::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
    case M::REBASE_OPCODE_ADD_ADDR_ULEB:
    case M::REBASE_OPCODE_DO_REBASE_ULEB_TIMES:
    case M::REBASE_OPCODE_DO_REBASE_ADD_ADDR_ULEB: return in.uleb(op.a, bits);
    case M::REBASE_OPCODE_DO_REBASE_ULEB_TIMES_SKIPPING_ULEB: return twoUlebs(in, bits, op);
    default: return Fault::unknownOpcode;
    }
}

Fault nextBind(const Span& bytes, Cursor& in, Bits bits, Opcode& op)
{
    take(bytes, in, M::BIND_OPCODE_MASK, M::BIND_IMMEDIATE_MASK, op);
    switch (op.op) {
    case M::BIND_OPCODE_DONE:
    case M::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM:
    case M::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM:
    case M::BIND_OPCODE_SET_TYPE_IMM:
    case M::BIND_OPCODE_DO_BIND:
    case M::BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED: return Fault::none;
    case M::BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB:
    case M::BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
    case M::BIND_OPCODE_ADD_ADDR_ULEB:
    case M::BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB: return in.uleb(op.a, bits);
    case M::BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB: return twoUlebs(in, bits, op);
    case M::BIND_OPCODE_SET_ADDEND_SLEB: return in.sleb(op.addend);
    case M::BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM: return in.name(op.name, op.nameLength);
    default: return Fault::unknownOpcode;
    }
}

}  // namespace zlv::macho
