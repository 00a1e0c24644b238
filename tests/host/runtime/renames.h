// Gives the image's string routines other names, so that they can be linked beside the host's.
#pragma once

#define memset our_memset
#define memcpy our_memcpy
#define memmove our_memmove
#define memcmp our_memcmp
#define memchr our_memchr
#define strnlen our_strnlen
#define strlen our_strlen
#define strncmp our_strncmp
#define strcmp our_strcmp
#define strrchr our_strrchr
#define strstr our_strstr
