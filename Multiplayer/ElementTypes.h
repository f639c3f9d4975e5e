// The element type masks: every class adds one bit to its base's mask, so IsType(mask) tests
// membership of a class and of everything derived from it.
#pragma once

#include <cstdint>

enum eElementType : int32_t
{
    ELEMENT_ELEMENT = 0,
    ELEMENT_TRANSFORMABLE = 2,
    ELEMENT_ENTITY = 6,
    ELEMENT_PHYSICAL = 14,
    ELEMENT_PED = 30,
    ELEMENT_PLAYER = 94,
    ELEMENT_VEHICLE = 142,
    ELEMENT_TRAIN = 2190,
    ELEMENT_OBJECT = 526,
    ELEMENT_BUILDING = 1030,
    ELEMENT_BLIP = 258,
    ELEMENT_PICKUP = 4098,
    ELEMENT_MARKER = 8194,
};
