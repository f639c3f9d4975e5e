// The engine Context for fuzz targets whose inputs are refused with a log line by the thousand:
// made on first use with its console output discarded, and kept until the process ends.
// Fuzz targets run on one thread.
#pragma once

#include <cstdio>

#include "Engine/Context.h"

inline void UseQuietContext()
{
    static Tarnwell3D::Context* pContext = []()
    {
        Tarnwell3D::Context* pQuiet = new Tarnwell3D::Context();
        pQuiet->SetConsole(fopen("/dev/null", "w"));
        return pQuiet;
    }();
    (void)pContext;
}
