// CSecurePassword: a password kept only as its record ('b' and a bcrypt text), for the connection and
// remote-console passwords. A value owned by its holder; set on the main thread, verified on any one
// thread at a time. Callers decide what an unset password means.
#pragma once

#include <cstddef>

namespace Tarnwell3D
{

class CSecurePassword
{
public:
    CSecurePassword() { Reset(); }

    void Reset();
    bool HasPassword() const { return m_Length != 0; }

    // Stores the record of `text` under a fresh salt; a null or empty text leaves no password. If no
    // random salt can be drawn, a password is still set but it verifies nothing (see HashPassword).
    void SetPassword(const char* text);

    // False when no password is set, otherwise whether `text` is the stored password.
    bool Verify(const char* text) const;

private:
    size_t m_Length; // 0: no password; otherwise the length of m_szStored, tag included
    char m_szStored[256];
};

} // namespace Tarnwell3D
