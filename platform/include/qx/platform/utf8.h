#pragma once
// UTF-8 <-> UTF-16, the one conversion every part uses: files, the host
// description and the terminal are UTF-8, the settings tool and the
// platform's wide interfaces are UTF-16.
#include <string>
#include <string_view>

namespace qx {

// Each byte that starts no valid sequence (a stray or missing continuation
// byte, an overlong form, an encoded surrogate, a value past U+10FFFF)
// becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qx
