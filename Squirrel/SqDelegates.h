// Default delegates shared by every value type: the native functions that more than one type's
// delegate table lists (tostring, weakref, raw access). Called by the VM on its own thread only.
#pragma once

#include "SqVM.h"

// Each takes the receiver as argument 1 and pushes its one result; a missing key in obj_rawget
// raises a script error. obj_rawset on a table refuses a null key and creates the slot.
SQInteger obj_tostring(HSQUIRRELVM v);
SQInteger obj_weakref(HSQUIRRELVM v);
SQInteger obj_rawget(HSQUIRRELVM v);
SQInteger obj_rawset(HSQUIRRELVM v);
SQInteger obj_rawin(HSQUIRRELVM v);

// Pushes the stack information table of `level` of thread `t` onto `v`, or null; returns 1.
SQInteger PushStackInfos(SQVM* v, SQVM* t, SQInteger level);

// Fills the array, class and instance delegate tables of `ss`.
void AddArrayDelegates(SQSharedState* ss);
