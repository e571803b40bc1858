#pragma once

// Whether this test runs under AddressSanitizer, whose allocator stands in for glibc's: glibc's
// heap figures (mallinfo2, malloc_trim) then say nothing, and the sanitizer's own count holds
// the bytes handed out instead.
#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef LUMORA_ADDRESS_SANITIZER
#define LUMORA_ADDRESS_SANITIZER 0
#endif

#if LUMORA_ADDRESS_SANITIZER
#include <cstddef>
// The sanitizer runtime's count of bytes in use (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

constexpr bool kUnderAddressSanitizer = LUMORA_ADDRESS_SANITIZER;
