// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace pellumo::server {

// An allocator for the large arrays that the in-memory standings are made of.
// A rank query touches a few random places in arrays of tens of megabytes;
// with 4 KB pages nearly each of those also misses the address translation
// cache, which costs about as much again as the memory access itself. Large
// blocks are therefore mapped on their own and offered to the kernel for
// transparent huge pages; small ones come from the ordinary heap.
template <class T>
struct BigArrayAllocator {
    using value_type = T;
    static constexpr size_t kHuge = size_t(2) << 20;

    BigArrayAllocator() = default;
    template <class U>
    BigArrayAllocator(const BigArrayAllocator<U>&) {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHuge) return static_cast<T*>(::operator new(bytes, std::align_val_t(64)));
        const size_t mapped = (bytes + kHuge - 1) / kHuge * kHuge;
        // Mapped one huge page larger and trimmed, so that it starts on one.
        void* p = ::mmap(nullptr, mapped + kHuge, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        char* raw = static_cast<char*>(p);
        char* start =
            reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHuge - 1) / kHuge * kHuge);
        if (start > raw) ::munmap(raw, size_t(start - raw));
        if (start + mapped < raw + mapped + kHuge)
            ::munmap(start + mapped, size_t(raw + mapped + kHuge - (start + mapped)));
        ::madvise(start, mapped, MADV_HUGEPAGE);  // only advice: fine if refused
        return reinterpret_cast<T*>(start);
    }
    void deallocate(T* p, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHuge) {
            ::operator delete(p, std::align_val_t(64));
            return;
        }
        ::munmap(p, (bytes + kHuge - 1) / kHuge * kHuge);
    }
    template <class U>
    bool operator==(const BigArrayAllocator<U>&) const {
        return true;
    }
};

}  // namespace pellumo::server
