// XZ Embedded, configured for the boot image. As one unit, so that it is optimised as a whole.
#include <stdint.h>
#include <stdlib.h>

#include "image_layout.h"

#define XZ_DEC_SINGLE  // Memory to memory only: the other modes' tests drop out of the hot loops.
#define XZ_DEC_ARM     // The one branch filter that we accept.
#define NOINLINE

void* arena_alloc(int32_t size);
void arena_release(void* block);
#define malloc(size) arena_alloc((int32_t)(size))
#define free(block) arena_release(block)

#include <xz_private.h>

// What runs once for a block or a chunk is built for size.
__attribute__((cold)) typeof(xz_dec_run) xz_dec_run;
__attribute__((cold)) typeof(xz_dec_bcj_run) xz_dec_bcj_run;
__attribute__((cold)) typeof(xz_dec_lzma2_run) xz_dec_lzma2_run;

// The symbol loop, lzma_main, would reload its whole state after each byte it writes: a byte store
// may alias anything. Flattened behind a `restrict` pointer, it keeps the state in registers, which
// saves six instructions a byte. The macro tells the library's definition, whose parameter begins
// with `struct`, from its calls, whose argument is `s`.
static bool decode_symbols(struct xz_dec_lzma2* restrict state);
#define lzma_main(text) LZMA_MAIN_##text)
#define LZMA_MAIN_struct library_lzma_main(struct
#define LZMA_MAIN_s decode_symbols(s

#include <xz_dec_bcj.c>
#include <xz_dec_lzma2.c>
#include <xz_dec_stream.c>

_Static_assert(sizeof(struct xz_dec) + sizeof(struct xz_dec_bcj) + sizeof(struct xz_dec_lzma2) <
                   ARENA_SIZE,
               "the decoder's state would not fit the arena");

__attribute__((hot, flatten, noinline)) static bool decode_symbols(
    struct xz_dec_lzma2* restrict state) {
  return library_lzma_main(state);
}
