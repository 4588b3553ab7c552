// RAII owner of a BSTR, the automation interfaces' text. Windows only.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>

#include "core/string.h"

namespace tessarin {

// A copy of a UTF-16 String; null when the copy could not be made.
class Bstr {
  public:
    explicit Bstr(const String& text)
        : b_(SysAllocString(reinterpret_cast<const OLECHAR*>(text.w_str()))) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }
    explicit operator bool() const { return b_ != nullptr; }

  private:
    BSTR b_;
};

}  // namespace tessarin
