// Helpers shared by the standard-library bindings: registering native functions, raising
// formatted script errors, and reading arguments. Internal to sqstdlib; every function works on
// the VM passed in and must be called from the thread that owns it.
#pragma once

#include "Squirrel/squirrel.h"

#include <cstddef>

// Adds each function of the list (ended by an entry with a null name) as a native closure named
// after it, with its parameter check, to the table or class on top of the stack.
// Returns SQ_ERROR if the VM refused one; the stack is left as it was.
SQRESULT RegisterFunctions(HSQUIRRELVM v, const SQRegFunction* functions);

// Formats a message (truncated at 512 bytes) and throws it as the script error. Always returns
// the value a native function returns to raise it.
SQInteger ThrowFormattedError(HSQUIRRELVM v, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads the string at idx with its length (it may hold zero bytes). False when it is not a
// string; text stays valid while the string is on the stack.
bool GetStringArgument(HSQUIRRELVM v, SQInteger idx, const char*& text, size_t& length);

// The argument at idx as an integer when it is an integer or a float (floats are truncated);
// fallback when idx lies above the top of the stack. False for any other type.
bool GetOptionalInteger(HSQUIRRELVM v, SQInteger idx, SQInteger fallback, SQInteger& value);
