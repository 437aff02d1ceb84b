#pragma once

#include <cstddef>

// Room for user objects. An organisation brings tens of thousands of users at once; taken one by one from the
// general heap, their pages are touched (and on a virtual machine faulted in, microseconds each) one by one among
// everything else. Users come instead from 2 MiB blocks that the system may back with huge pages, one fault a block,
// and the room of a freed user serves the next one. Blocks are kept for the life of the process (the next login's
// users take them again). Thread safe. Under AddressSanitizer the general heap is used, so it still sees every
// user's life.
namespace zam::userblocks {

void *take(std::size_t size);
void give(void *room, std::size_t size);
// Bytes of the rooms now taken (heap figures leave them out).
std::size_t bytesInUse();

} // namespace zam::userblocks
