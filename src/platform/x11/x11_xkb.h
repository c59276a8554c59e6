#pragma once
// The keyboard extension's protocol header, which names a field "explicit": renamed
// here, as C++ reserves the word.

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
