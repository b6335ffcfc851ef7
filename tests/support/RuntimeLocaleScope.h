// Test support: the runtime's locale (win::crt::SetLocale: case, character
// classes and collation, what ALTER SESSION SET NLS_TERRITORY sets) for the
// scope's life. The locale in force when the scope began is put back when it
// ends, also after a statement of the test changed it meanwhile.
#pragma once

#include <string>

#include "Crt.h"

namespace lurtest {

class RuntimeLocaleScope {
public:
    // Keeps the locale in force, and sets the named one when a name is given.
    explicit RuntimeLocaleScope(const char* name = nullptr) : m_saved(win::crt::LocaleName()) {
        if (name != nullptr) win::crt::SetLocale(name);
    }
    ~RuntimeLocaleScope() { win::crt::SetLocale(m_saved.c_str()); }
    RuntimeLocaleScope(const RuntimeLocaleScope&) = delete;
    RuntimeLocaleScope& operator=(const RuntimeLocaleScope&) = delete;

private:
    std::string m_saved;
};

}  // namespace lurtest
