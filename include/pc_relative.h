// Included ahead of every source that runs before the GOT is adjusted. Once it knows that each
// symbol lies in this image, the compiler reaches it relative to the program counter.
#pragma once

#pragma GCC visibility push(hidden)
