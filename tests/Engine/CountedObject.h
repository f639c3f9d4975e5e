// An object that counts its destructions, so a test can prove one happened exactly once.
#pragma once

#include "Engine/TarnwellReference.h"

class CCounted : public Tarnwell3D::CBaseObject
{
public:
    explicit CCounted(int* destroyed) : m_pDestroyed(destroyed) {}
    ~CCounted() override { ++*m_pDestroyed; }

private:
    int* m_pDestroyed;
};
