#include "client/core/UserBlocks.h"

#include <cstdint>
#include <mutex>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZAM_USER_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAM_USER_BLOCKS 0
#endif
#endif
#ifndef ZAM_USER_BLOCKS
#define ZAM_USER_BLOCKS 1
#endif

namespace zam::userblocks {

namespace {

constexpr std::size_t BlockSize = std::size_t(2) << 20;
constexpr std::size_t Align = alignof(std::max_align_t);

struct Pool
{
    std::mutex lock;
    std::size_t room = 0;      // the size every room has: the first user's, rounded up
    void *freeRooms = nullptr; // a list linked through the rooms themselves
    std::size_t taken = 0;
    char *next = nullptr;
    char *end = nullptr;
};

Pool &pool()
{
    // Never destroyed: users of static lists may be freed after the statics of this file.
    static Pool *p = new Pool;
    return *p;
}

char *newBlock()
{
    // A block aligned to its size, so the system can back it with one huge page.
    void *raw = mmap(nullptr, 2 * BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const std::uintptr_t start = std::uintptr_t(raw);
    const std::uintptr_t aligned = (start + BlockSize - 1) & ~std::uintptr_t(BlockSize - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (start + 2 * BlockSize > aligned + BlockSize)
        munmap(reinterpret_cast<void *>(aligned + BlockSize), start + 2 * BlockSize - (aligned + BlockSize));
    // Only advice: where huge pages are off the block is ordinary pages.
    madvise(reinterpret_cast<void *>(aligned), BlockSize, MADV_HUGEPAGE);
    return reinterpret_cast<char *>(aligned);
}

} // namespace

void *take(std::size_t size)
{
    if (!ZAM_USER_BLOCKS || size == 0 || size > BlockSize / 64)
        return ::operator new(size);
    Pool &p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    if (p.room == 0)
        p.room = (size + Align - 1) & ~(Align - 1);
    // One object type lives here; anything else (a larger derived type one day) goes to the general heap.
    if (size > p.room)
        return ::operator new(size);
    ++p.taken;
    if (p.freeRooms) {
        void *r = p.freeRooms;
        p.freeRooms = *static_cast<void **>(r);
        return r;
    }
    if (!p.next || p.next + p.room > p.end) {
        p.next = newBlock();
        p.end = p.next + BlockSize;
    }
    void *r = p.next;
    p.next += p.room;
    return r;
}

void give(void *room, std::size_t size)
{
    if (!room)
        return;
    Pool &p = pool();
    {
        const std::lock_guard<std::mutex> guard(p.lock);
        if (ZAM_USER_BLOCKS && size != 0 && p.room != 0 && size <= p.room && size <= BlockSize / 64) {
            *static_cast<void **>(room) = p.freeRooms;
            p.freeRooms = room;
            --p.taken;
            return;
        }
    }
    ::operator delete(room);
}

std::size_t bytesInUse()
{
    Pool &p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    return p.taken * p.room;
}

} // namespace zam::userblocks
