#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime answers this; its header is not installed with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace TavrelTest {

// The bytes the process's heap has handed out and not yet taken back.
inline size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace TavrelTest
