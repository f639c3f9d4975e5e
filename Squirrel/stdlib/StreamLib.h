// The script side of CSqStream: the class frame shared by `blob` and `file` (one type tag, the
// methods readn, writen, readblob, writeblob, seek, tell, len, eos, flush) and the glue that ties a
// stream to its instance. Internal to sqstdlib; called on the VM's thread.
#pragma once

#include "Squirrel/squirrel.h"
#include "Squirrel/stdlib/Stream.h"

// The stream owned by the instance at idx, or null when the value is not a stream instance, was
// never constructed, or (a file) has been closed.
CSqStream* GetStream(HSQUIRRELVM v, SQInteger idx);

// True when the value at idx is an instance of a stream class (constructed or not). Natives that
// set an instance's stream check this first: a script can call them on any instance.
bool IsStreamInstance(HSQUIRRELVM v, SQInteger idx);

// True when the instance at idx already holds a stream (open or closed).
bool HoldsStream(HSQUIRRELVM v, SQInteger idx);

// Gives stream to the instance at idx, which deletes it when collected. A stream the instance
// held before is not touched (a clone may share its original's). Returns SQ_ERROR (deleting
// stream) when idx is no instance.
SQRESULT AttachStream(HSQUIRRELVM v, SQInteger idx, CSqStream* stream);

// Creates a class tagged as a stream class, with the shared methods and then methods (list ended
// by a null name); stores it in the registry table under registryKey and adds it to the table
// below the top of the stack as name. The stack is left as it was.
SQRESULT RegisterStreamClass(HSQUIRRELVM v, const char* name, const char* registryKey, const SQRegFunction* methods);

// Pushes a new instance of the class stored under registryKey holding stream, without running
// its constructor. Returns SQ_ERROR (deleting stream, nothing pushed) when the class is missing.
SQRESULT PushStreamInstance(HSQUIRRELVM v, const char* registryKey, CSqStream* stream);
