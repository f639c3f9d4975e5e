// The log levels. Scripts see the same names and values as constants; a level they pass may be
// any int, so the type is int-sized and values outside the list are valid (they get no tag).
#pragma once

namespace Tarnwell3D
{

enum eLogType : int
{
    LOGTYPE_NONE = 0,
    LOGTYPE_VERBOSE = 1,
    LOGTYPE_DEBUG = 2,
    LOGTYPE_INFO = 3,
    LOGTYPE_WARN = 4,
    LOGTYPE_ERROR = 5,
    LOGTYPE_CRITICAL = 6,
};

} // namespace Tarnwell3D
