// Bytecode of the stack machine. Each instruction names its operands: `a` is a small flag or
// count, `b` an index, constant number or jump target. Stack effects are noted as
// (inputs -> outputs), top of stack rightmost. Locals live in the frame's bottom slots.
#pragma once

#include <cstdint>

enum SQOpcode : uint8_t
{
    OP_LOADNULL,  // (-> null)
    OP_LOADBOOL,  // (-> a != 0)
    OP_LOADINT,   // (-> b)
    OP_LOADK,     // (-> literal b)
    OP_LOADROOT,  // (-> closure root table)
    OP_GETLOCAL,  // (-> slot b)
    OP_SETLOCAL,  // (v -> v) stores v into slot b; with a = 1 (v ->)
    OP_GETOUTER,  // (-> outer b)
    OP_SETOUTER,  // (v -> v); with a = 1 (v ->)
    OP_POP,       // (v ->)
    OP_DUP,       // (v -> v v)
    OP_DUP2,      // (a b -> a b a b)
    OP_GETGLOBAL, // (-> this[k] or root[k]) k = literal b
    OP_SETGLOBAL, // (v -> v) sets this[k] if present, else root[k]
    OP_GET,       // (o k -> o[k])
    OP_GETK,      // (o -> o[literal b])
    OP_SET,       // (o k v -> v); with a = 1 (o k v ->)
    OP_SETK,      // (o v -> v); with a = 1 (o v ->)
    OP_NEWSLOT,   // (o k v -> v); with a = 1 (o k v ->)
    OP_DELETE,    // (o k -> removed value)
    OP_PREPCALL,  // (o k -> o[k] o)
    OP_PREPCALLK, // (o -> o[literal b] o)
    OP_CALL,      // (f this args[b] -> result)
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_MOD, // (x y -> x op y)
    OP_BAND,
    OP_BOR,
    OP_BXOR,
    OP_SHL,
    OP_SHR,
    OP_USHR, // (x y -> x op y)
    OP_EQ,
    OP_NE,
    OP_LT,
    OP_LE,
    OP_GT,
    OP_GE,
    OP_CMP3, // (x y -> result)
    OP_INSTANCEOF,
    OP_IN, // (x y -> bool)
    OP_NEG,
    OP_NOT,
    OP_BNOT,
    OP_TYPEOF,
    OP_CLONE,
    OP_RESUME,   // (x -> result)
    OP_INCLOCAL, // (-> result) slot b += (a&1 ? -1 : 1); a&2: result is the old value; a&4: no result
    OP_INCOUTER, // like OP_INCLOCAL on outer b
    OP_INCK,     // (o -> result) o[literal b]
    OP_INC,      // (o k -> result)
    OP_ADDI,     // (x -> x + b)
    OP_JMP,      // jump to b
    OP_JZ,       // (c ->) jump to b when c is false
    OP_JNZ,      // (c ->) jump to b when c is true
    OP_AND,      // (c -> c) and jump to b when c is false, else (c ->)
    OP_OR,       // (c -> c) and jump to b when c is true, else (c ->)
    OP_RETURN,   // (v ->) returns v
    OP_RETURNNULL,
    OP_YIELD,         // (v -> resumed value)
    OP_CLOSURE,       // (defaults[ndefaults] [env if a] -> closure of function b)
    OP_NEWTABLE,      // (-> {}) b = expected size
    OP_TABLESLOT,     // (t k v -> t)
    OP_NEWARRAY,      // (-> []) b = expected size
    OP_APPEND,        // (arr v -> arr)
    OP_NEWCLASS,      // ([base if a&1] [attrs if a&2] -> class)
    OP_CLASSMEMBER,   // (c k v [attrs if a&2] -> c) a&1: static
    OP_GETBASE,       // (-> base class of the running method)
    OP_FOREACH,       // iterates slots c..c+3 (container, iterator, key, value); jumps to b at end
    OP_TRAP,          // pushes a handler at b for the current stack depth
    OP_POPTRAP,       // drops b handlers
    OP_THROW,         // (v ->)
    OP_CLOSE,         // closes outers at slots >= b
    OP_POPN,          // drops b values
    OP_LOADCALLEE,    // (-> running closure)
    OP_JCMP,          // (x y ->) jump to b unless `x op y`, op being comparison opcode a
    OP_SUBI,          // (x -> x - b)
    OP_GETGLOBALTHIS, // (-> global k, this) for calls of global functions
    OP_ARITHLOCAL,    // (v -> slot b) slot b = slot b <arith opcode a> v; with c = 1 (v ->)
    OP_JCMPL,         // jump to b unless `slot c op y`, op being comparison opcode a; y is given by the
                      // OP_LOADINT or OP_LOADK that follows, which is skipped, never run. With
                      // kJumpWhenTrue set in a: jump to b when `slot c op y`
    OP_ARITHI,        // (x -> x op b) for arith opcode a (multiply, divide, modulo)
    OP_FORSTEP,       // slot c += 1 (-= 1 with kStepDown set in a), then as OP_JCMPL
    OP_COUNT
};

struct SQInstruction
{
    SQOpcode op;
    uint8_t a;
    uint16_t c;
    int32_t b;
};

// Flags in OP_JCMPL's and OP_FORSTEP's a: the jump is taken when the test holds; the step counts down.
constexpr uint8_t kJumpWhenTrue = 0x80;
constexpr uint8_t kStepDown = 0x40;
static_assert(OP_GE < kStepDown, "comparison opcodes must leave the flag bits free");

// Whether `op` jumps to the instruction index in its b.
inline bool IsJump(SQOpcode op)
{
    return op == OP_JMP || op == OP_JZ || op == OP_JNZ || op == OP_AND || op == OP_OR || op == OP_TRAP ||
           op == OP_FOREACH || op == OP_JCMP || op == OP_JCMPL || op == OP_FORSTEP;
}
