// XZ Embedded, configured for the boot image. As one unit, so that it is optimised as a whole.
#include <stdint.h>
#include <stdlib.h>

#define XZ_DEC_SINGLE  // Memory to memory only: the other modes' tests drop out of the hot loops.
#define XZ_DEC_ARM     // The one branch filter that we accept.
#define NOINLINE

void* arena_alloc(int32_t size);
void arena_release(void* block);
#define malloc(size) arena_alloc((int32_t)(size))
#define free(block) arena_release(block)

#include <xz_dec_bcj.c>
#include <xz_dec_lzma2.c>
#include <xz_dec_stream.c>
